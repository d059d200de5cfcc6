#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace excel {

// A workbook in Excel 97-2003 form (.xls, BIFF8): sheets of text and number cells, optional
// column widths. Texts are stored once in the shared string table, as UTF-16 where needed.
class Workbook;

class Sheet {
 public:
  static constexpr int kMaxRows = 65536;
  static constexpr int kMaxColumns = 256;
  static constexpr int kMaxTextLength = 32767;

  const QString& name() const { return name_; }
  // False (nothing stored) when the cell lies outside the sheet or the text is too long.
  bool set_text(int row, int column, const QString& text);
  bool set_number(int row, int column, double value);
  // Width in characters of the default font.
  bool set_column_width(int column, double characters);
  int row_count() const { return static_cast<int>(rows_.size()); }

 private:
  friend class Workbook;
  struct Cell {
    enum Kind : std::uint8_t { Empty, Text, Number };
    Kind kind = Empty;
    std::uint32_t string = 0;
    double number = 0;
  };
  Sheet(Workbook* book, QString name) : book_(book), name_(std::move(name)) {}
  Cell* cell(int row, int column);
  QByteArray records() const;

  Workbook* book_;
  QString name_;
  std::vector<std::vector<Cell>> rows_;
  std::vector<std::pair<int, std::uint16_t>> widths_;
};

class Workbook {
 public:
  Workbook() = default;
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  Sheet& add_sheet(const QString& name);
  Sheet& sheet(int i) { return *sheets_.at(i); }

  // The BIFF8 "Workbook" stream alone, and the whole .xls file around it.
  QByteArray workbook_stream() const;
  QByteArray to_xls() const;

 private:
  friend class Sheet;
  std::uint32_t intern(const QString& text);
  QByteArray globals(const std::vector<std::uint32_t>& sheet_offsets) const;

  std::vector<std::unique_ptr<Sheet>> sheets_;
  QStringList strings_;
  QHash<QString, std::uint32_t> string_index_;
  std::uint32_t string_uses_ = 0;
};

}  // namespace excel
