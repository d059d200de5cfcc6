/*
 * Reads one worksheet of an .xls workbook through libfreexl into a grid of variant cells, and
 * builds the header-row reader on top of it. Handle owns the freexl handle, so every early return
 * closes it. read_sheet goes in a fixed order: open, select and name the sheet, take its
 * dimensions, then read each cell. Any failing step, including a single unreadable cell, discards
 * everything read so far and returns nullopt, with the message in *error when one was given.
 */
#include "backoffice/excel/xls_reader.h"

#include <QFile>

#include <freexl.h>

namespace excel {
namespace {

// freexl_close is due even after a failed open.
class Handle {
 public:
  ~Handle() {
    if (handle_) freexl_close(handle_);
  }
  // freexl_open writes the opened handle through this address, so the destructor can see and close
  // it.
  const void** out() { return &handle_; }
  const void* get() const { return handle_; }

 private:
  const void* handle_ = nullptr;
};

// Writes the message only when the caller passed somewhere to put it.
bool fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

std::optional<SheetContents> read_sheet(const QString& path, int sheet, QString* error) {
  Handle h;
  // encodeName turns the path into the local 8-bit file-name encoding that the C API expects.
  const int opened = freexl_open(QFile::encodeName(path).constData(), h.out());
  if (opened != FREEXL_OK) {
    fail(error, QStringLiteral("cannot read %1 as a workbook (freexl %2)").arg(path).arg(opened));
    return std::nullopt;
  }
  const char* name = nullptr;
  // Selecting the sheet must come first, because the dimension and cell calls below act on the
  // active worksheet. An out-of-range sheet fails either call and gets the same message.
  if (freexl_select_active_worksheet(h.get(), static_cast<unsigned short>(sheet)) != FREEXL_OK ||
      freexl_get_worksheet_name(h.get(), static_cast<unsigned short>(sheet), &name) != FREEXL_OK) {
    fail(error, QStringLiteral("%1 has no sheet %2").arg(path).arg(sheet));
    return std::nullopt;
  }
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (freexl_worksheet_dimensions(h.get(), &rows, &columns) != FREEXL_OK) {
    fail(error, QStringLiteral("%1: sheet %2 unreadable").arg(path).arg(sheet));
    return std::nullopt;
  }
  SheetContents out;
  out.name = QString::fromUtf8(name);
  // Every cell starts as monostate, so a cell of an unhandled type stays empty and each row has
  // the sheet's full width. For example, a 3×2 sheet gives 3 rows of 2 empty cells before any
  // reads.
  out.rows.assign(rows, std::vector<CellValue>(columns));
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue v;
      if (freexl_get_cell_value(h.get(), r, c, &v) != FREEXL_OK) {
        fail(error, QStringLiteral("%1: cell %2,%3 unreadable").arg(path).arg(r).arg(c));
        return std::nullopt;
      }
      switch (v.type) {
        case FREEXL_CELL_INT:
          // CellValue has no integer alternative, so integers are widened to double.
          out.rows[r][c] = static_cast<double>(v.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          out.rows[r][c] = v.value.double_value;
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        // Dates and times arrive from freexl as text and are kept as that text, not as numbers.
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          out.rows[r][c] = QString::fromUtf8(v.value.text_value);
          break;
        // Any other cell type leaves the cell as monostate.
        default:
          break;
      }
    }
  }
  return out;
}

std::optional<QStringList> read_header_row(const QString& path, QString* error) {
  // The whole first sheet is read even though only its first row is used.
  auto sheet = read_sheet(path, 0, error);
  if (!sheet) return std::nullopt;
  QStringList header;
  if (!sheet->rows.empty()) {
    for (const CellValue& v : sheet->rows.front()) {
      if (const auto* text = std::get_if<QString>(&v))
        header << *text;
      else if (const auto* number = std::get_if<double>(&v))
        header << QString::number(*number, 'g', 13);
      else
        header << QString();
    }
  }
  // A sheet with no rows yields an empty list, not nullopt.
  return header;
}

}  // namespace excel
