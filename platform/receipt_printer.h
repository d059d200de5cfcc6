#pragma once
#include <QList>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Stand-in for the printers of the system: list them, read and choose the default one, and print
// a receipt text on a 58 mm roll, laid out on the fixed grid of receipt_grid.h.

struct PrintResult {
  bool ok = false;
  QString error;  // the cashier's message when it failed
};

class ReceiptPrinter {
 public:
  virtual ~ReceiptPrinter() = default;
  virtual QStringList printer_names() = 0;
  // Empty when there is no default printer.
  virtual QString default_printer_name() = 0;
  // Makes the named printer the default one; true when that worked.
  virtual bool set_default_printer(const QString& name) = 0;
  // Prints the text `copies` times (one roll page per copy, one job) on the default printer.
  // Zero copies prints nothing and succeeds.
  virtual PrintResult print_text(const QString& text, int copies) = 0;
};

// Told on the window thread when a print job starts (true) and when it is over (false), so that
// the windows can say that the receipt is on its way. Set once at start by the layer that shows it.
using PrintingNotice = std::function<void(bool printing)>;
void set_printing_notice(PrintingNotice notice);

// The printers of the system, through Qt Print Support and CUPS; or, when given a file path,
// a PDF file of the same pages (a print-to-file printer that is always the default).
//
// A receipt goes to the CUPS queue of the default printer as a PDF of roll pages; it counts as
// printed when CUPS reports the job completed. A stopped queue, or a job still not through when
// the wait is over (a printer that does not answer), is a failure and the job is cancelled.
// Asked on the window thread, the job runs on a thread of its own while the windows keep
// painting (what the cashier types waits) and the printing notice is shown.
class QtReceiptPrinter : public ReceiptPrinter {
 public:
  static constexpr int kJobWaitMs = 10000;
  QtReceiptPrinter() = default;
  explicit QtReceiptPrinter(const QString& pdf_path) : pdf_path_(pdf_path) {}
  QStringList printer_names() override;
  QString default_printer_name() override;
  bool set_default_printer(const QString& name) override;
  PrintResult print_text(const QString& text, int copies) override;
  void set_job_wait_ms(int ms) { job_wait_ms_ = ms; }

 private:
  QString pdf_path_;
  int job_wait_ms_ = kJobWaitMs;
};

// Keeps what would have been printed, for tests: each page as the rows of the grid.
class RecordingReceiptPrinter : public ReceiptPrinter {
 public:
  struct Job {
    QString text;
    int copies = 0;
  };

  QStringList printer_names() override { return printers_; }
  QString default_printer_name() override { return default_; }
  bool set_default_printer(const QString& name) override;
  PrintResult print_text(const QString& text, int copies) override;

  // Printers that exist; the first one becomes the default when none is set.
  void set_printers(const QStringList& names, const QString& default_name = {});
  // While set, every job fails with this message and records nothing.
  void set_failure(const QString& error) { failure_ = error; }

  const QList<Job>& jobs() const { return jobs_; }
  // Every printed page (one per copy), as grid rows.
  const QList<QStringList>& pages() const { return pages_; }
  void clear() {
    jobs_.clear();
    pages_.clear();
  }

 private:
  QStringList printers_{QStringLiteral("recording")};
  QString default_{QStringLiteral("recording")};
  QString failure_;
  QList<Job> jobs_;
  QList<QStringList> pages_;
};

// The messages of a failed print.
inline const char* const kNoPrinterMessage = "打印失败：没有找到默认打印机！";
inline const char* const kPrinterStartMessage = "打印失败：打印机无法开始打印！";
inline const char* const kPrinterStoppedMessage = "打印失败：打印机已暂停或不接受打印任务！";
inline const char* const kPrinterNoAnswerMessage = "打印失败：打印机没有响应，本次打印已取消！";
inline const char* const kPrintJobFailedMessage = "打印失败：打印任务没有完成！";
