// Printing through Qt Print Support and CUPS, for the devices module.
#include "device_parts.h"
#include "receipt_printer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QThread>
#include <QElapsedTimer>
#include <QFile>

#include <cups/cups.h>

#include <utility>

#include "receipt_grid.h"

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

namespace {

// The destinations CUPS offers this user (printers and their instances), freed with the object.
class CupsDestinations {
 public:
  CupsDestinations() : count_(cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_)) {}
  ~CupsDestinations() { cupsFreeDests(count_, dests_); }
  CupsDestinations(const CupsDestinations&) = delete;
  CupsDestinations& operator=(const CupsDestinations&) = delete;
  int count() const { return count_; }
  cups_dest_t* at(int i) const { return &dests_[i]; }
  cups_dest_t* find(const QByteArray& printer, const QByteArray& instance) const {
    return cupsGetDest(printer.constData(), instance.isEmpty() ? nullptr : instance.constData(), count_, dests_);
  }
  cups_dest_t* default_one() const { return cupsGetDest(nullptr, nullptr, count_, dests_); }

 private:
  cups_dest_t* dests_ = nullptr;
  int count_ = 0;
};

// "printer" or "printer/instance", as lpstat and the printer list show it.
QString dest_name(const cups_dest_t& d) {
  QString name = QString::fromUtf8(d.name);
  if (d.instance) name += "/" + QString::fromUtf8(d.instance);
  return name;
}

std::pair<QByteArray, QByteArray> split_dest_name(const QString& name) {
  const QByteArray full = name.toUtf8();
  const qsizetype slash = full.indexOf('/');
  return {slash < 0 ? full : full.left(slash), slash < 0 ? QByteArray() : full.mid(slash + 1)};
}

// The queue's state as the server tells it now: stopped (paused by hand, or after its device
// failed) or refusing jobs.
bool queue_takes_jobs(const QByteArray& printer) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.constData(), nullptr);
  if (!dest) return false;
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  const bool takes = !(state && QByteArray(state) == QByteArray::number(IPP_PSTATE_STOPPED)) &&
                     !(accepting && QByteArray(accepting) == "false");
  cupsFreeDests(1, dest);
  return takes;
}

int job_state(int job) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(job);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  int state = 0;
  if (ipp_attribute_t* a = response ? ippFindAttribute(response, "job-state", IPP_TAG_ENUM) : nullptr)
    state = ippGetInteger(a, 0);
  ippDelete(response);
  return state;
}

// Lays the pages out into a PDF file; the queue's driver (or none, for a raw receipt printer that
// takes PDF) turns it into what the printer speaks.
bool write_receipt_pdf(const QString& path, const QString& text, int copies) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  const QStringList rows = receipt_grid::layout(text);
  printer.setDocName(QStringLiteral("receipt"));
  printer.setFullPage(true);
  printer.setPageSize(QPageSize(QSizeF(kPaperWidthMm, page_height_mm(rows.size())), QPageSize::Millimeter,
                                QString::fromUtf8(kPaperName), QPageSize::ExactMatch));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const double px_per_mm = printer.resolution() / 25.4;
  for (int copy = 0; copy < copies; ++copy) {
    if (copy > 0 && !printer.newPage()) {
      painter.end();
      return false;
    }
    draw_rows(painter, rows, px_per_mm);
  }
  return painter.end();
}

}  // namespace

QStringList qt_printer_names() {
  const CupsDestinations dests;
  QStringList names;
  for (int i = 0; i < dests.count(); ++i) names << dest_name(*dests.at(i));
  return names;
}

QString qt_default_printer_name() {
  const CupsDestinations dests;
  const cups_dest_t* d = dests.default_one();
  return d ? dest_name(*d) : QString();
}

// Like `lpoptions -d`: libcups writes the choice to $HOME/.cups/lpoptions of the user running the
// program (root too), which that user's CUPS clients, Qt included, read as the default destination.
bool cups_set_default_printer(const QString& name) {
  const auto [printer, instance] = split_dest_name(name);
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  cups_dest_t* chosen = printer.isEmpty() ? nullptr
                                          : cupsGetDest(printer.constData(),
                                                        instance.isEmpty() ? nullptr : instance.constData(), count, dests);
  bool ok = false;
  if (chosen) {
    for (int i = 0; i < count; ++i) dests[i].is_default = 0;
    chosen->is_default = 1;
    ok = cupsSetDests2(CUPS_HTTP_DEFAULT, count, dests) == 0;
  }
  cupsFreeDests(count, dests);
  return ok;
}

namespace {

// The receipt counts as printed once the queue has handed every byte to the printer. A job that
// cannot get there in time is cancelled, so that a receipt reported as failed never comes out
// later as a surprise.
PrintResult wait_for_job(const QByteArray& printer, int job, int job_wait_ms) {
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    const int state = job_state(job);
    if (state == IPP_JSTATE_COMPLETED) return {true, {}};
    if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) return failure(kPrintJobFailedMessage);
    const bool stopped = state == IPP_JSTATE_STOPPED || !queue_takes_jobs(printer);
    if (stopped || waited.elapsed() > job_wait_ms) {
      cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.constData(), job, 0);
      return failure(stopped ? kPrinterStoppedMessage : kPrinterNoAnswerMessage);
    }
    QThread::msleep(100);  // the caller runs jobs off the window thread
  }
}

}  // namespace

PrintResult qt_print_text(const QString& pdf_path, const QString& text, int copies, int job_wait_ms) {
  if (!pdf_path.isEmpty())
    return write_receipt_pdf(pdf_path, text, copies) ? PrintResult{true, {}} : failure(kPrinterStartMessage);

  const QString name = qt_default_printer_name();
  if (name.isEmpty()) return failure(kNoPrinterMessage);
  const auto [printer, instance] = split_dest_name(name);
  if (!queue_takes_jobs(printer)) return failure(kPrinterStoppedMessage);
  QTemporaryDir folder;
  const QString pdf = folder.filePath(QStringLiteral("receipt.pdf"));
  if (!folder.isValid() || !write_receipt_pdf(pdf, text, copies)) return failure(kPrinterStartMessage);

  int job = 0;
  {
    const CupsDestinations dests;
    const cups_dest_t* dest = dests.find(printer, instance);
    if (!dest) return failure(kNoPrinterMessage);
    job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.constData(), QFile::encodeName(pdf).constData(), "receipt",
                         dest->num_options, dest->options);
  }
  if (job <= 0) return failure(kPrinterStartMessage);
  return wait_for_job(printer, job, job_wait_ms);
}
