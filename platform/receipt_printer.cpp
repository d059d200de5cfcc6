#include "receipt_printer.h"

#include "device_calls.h"
#include "off_window_thread.h"
#include "receipt_grid.h"

namespace {

PrintResult failure(const char* message) { return {false, QString::fromUtf8(message)}; }

PrintingNotice& printing_notice() {
  static PrintingNotice notice;
  return notice;
}

// CUPS may take up to the whole wait for a job: never on the window thread, which keeps painting
// meanwhile and shows that the receipt is on its way.
PrintResult off_window_thread(const std::function<PrintResult()>& job) {
  if (!on_window_thread()) return job();
  PrintResult result;
  const PrintingNotice notice = printing_notice();
  if (notice) notice(true);
  keep_painting_while([&] { result = job(); });
  if (notice) notice(false);
  return result;
}

}  // namespace

void set_printing_notice(PrintingNotice notice) { printing_notice() = std::move(notice); }

QStringList QtReceiptPrinter::printer_names() {
  if (!pdf_path_.isEmpty()) return {pdf_path_};
  return device_calls().printer_names();
}

QString QtReceiptPrinter::default_printer_name() {
  if (!pdf_path_.isEmpty()) return pdf_path_;
  return device_calls().default_printer_name();
}

// Like `lpoptions -d`: the choice goes where this user's CUPS clients, Qt included, read the default.
bool QtReceiptPrinter::set_default_printer(const QString& name) {
  if (!pdf_path_.isEmpty()) return name == pdf_path_;
  return device_calls().set_default_printer(name);
}

PrintResult QtReceiptPrinter::print_text(const QString& text, int copies) {
  if (copies < 1) return {true, {}};
  const QString pdf_path = pdf_path_;
  const int job_wait_ms = job_wait_ms_;
  return off_window_thread([&] { return device_calls().print_text(pdf_path, text, copies, job_wait_ms); });
}

bool RecordingReceiptPrinter::set_default_printer(const QString& name) {
  if (!printers_.contains(name)) return false;
  default_ = name;
  return true;
}

void RecordingReceiptPrinter::set_printers(const QStringList& names, const QString& default_name) {
  printers_ = names;
  default_ = default_name.isEmpty() && !names.isEmpty() ? names.first() : default_name;
}

PrintResult RecordingReceiptPrinter::print_text(const QString& text, int copies) {
  if (copies < 1) return {true, {}};
  if (!failure_.isEmpty()) return {false, failure_};
  if (default_.isEmpty()) return failure(kNoPrinterMessage);
  jobs_.append({text, copies});
  const QStringList rows = receipt_grid::layout(text);
  for (int copy = 0; copy < copies; ++copy) pages_.append(rows);
  return {true, {}};
}
