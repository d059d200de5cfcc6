// Printing through Qt Print Support and CUPS, for the devices module.
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

#include <memory>

#include "devices/device_parts.h"
#include "receipt_grid.h"
#include "receipt_printer.h"

namespace {

// The roll: 58 mm wide, 48 mm of it printed, so a column is 1.5 mm and a Chinese character 3 mm.
constexpr double kPaperWidthMm = 58.0;
constexpr double kLeftMarginMm = 5.0;
constexpr double kColumnMm = 1.5;
constexpr double kRowMm = 4.0;
constexpr double kTopMarginMm = 4.0;
constexpr double kBottomMarginMm = 10.0;  // room to tear the receipt off
constexpr const char* kPaperName = "58mm roll paper";
constexpr const char* kFontFamily = "WenQuanYi Micro Hei Mono";

double page_height_mm(int rows) { return kTopMarginMm + rows * kRowMm + kBottomMarginMm; }

// Draws the rows of one page, every character at its own grid column.
void draw_rows(QPainter& painter, const QStringList& rows, double px_per_mm) {
  QFont font(kFontFamily);
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(qMax(1, qRound(2 * kColumnMm * px_per_mm * 0.95)));
  painter.setFont(font);
  painter.setPen(Qt::black);
  const QFontMetricsF metrics(font, painter.device());
  for (int r = 0; r < rows.size(); ++r) {
    const double baseline = (kTopMarginMm + r * kRowMm) * px_per_mm + metrics.ascent();
    int column = 0;
    for (char32_t c : rows[r].toUcs4()) {
      if (c != U' ')
        painter.drawText(QPointF((kLeftMarginMm + column * kColumnMm) * px_per_mm, baseline),
                         QString::fromUcs4(&c, 1));
      column += receipt_grid::columns_of(c);
    }
  }
}

PrintResult failure(const char* message) { return {false, QString::fromUtf8(message)}; }

}  // namespace

QStringList qt_printer_names() { return QPrinterInfo::availablePrinterNames(); }

QString qt_default_printer_name() { return QPrinterInfo::defaultPrinterName(); }

// Like `lpoptions -d`: the choice is written to the user's lpoptions file (the system's one
// for root), which every CUPS client, Qt included, reads as the default destination.
bool cups_set_default_printer(const QString& name) {
  const QByteArray full = name.toUtf8();
  const qsizetype slash = full.indexOf('/');
  const QByteArray printer = slash < 0 ? full : full.left(slash);
  const QByteArray instance = slash < 0 ? QByteArray() : full.mid(slash + 1);
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  cups_dest_t* chosen =
      printer.isEmpty() ? nullptr
                        : cupsGetDest(printer.constData(), instance.isEmpty() ? nullptr : instance.constData(),
                                      count, dests);
  bool ok = false;
  if (chosen) {
    for (int i = 0; i < count; ++i) dests[i].is_default = 0;
    chosen->is_default = 1;
    ok = cupsSetDests2(CUPS_HTTP_DEFAULT, count, dests) == 0;
  }
  cupsFreeDests(count, dests);
  return ok;
}

PrintResult qt_print_rows(const QString& pdf_path, const QStringList& rows, int copies) {
  std::unique_ptr<QPrinter> printer;
  if (pdf_path.isEmpty()) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return failure(kNoPrinterMessage);
    printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  } else {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf_path);
  }
  printer->setDocName(QStringLiteral("receipt"));
  printer->setFullPage(true);
  // A printer that refuses a custom size keeps its current paper; the grid still fits a roll.
  printer->setPageSize(QPageSize(QSizeF(kPaperWidthMm, page_height_mm(rows.size())), QPageSize::Millimeter,
                                 QString::fromUtf8(kPaperName), QPageSize::ExactMatch));
  printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);

  QPainter painter;
  if (!painter.begin(printer.get())) return failure(kPrinterStartMessage);
  const double px_per_mm = printer->resolution() / 25.4;
  for (int copy = 0; copy < copies; ++copy) {
    if (copy > 0 && !printer->newPage()) {
      painter.end();
      return failure(kPrinterStartMessage);
    }
    draw_rows(painter, rows, px_per_mm);
  }
  if (!painter.end()) return failure(kPrinterStartMessage);
  return {true, {}};
}

