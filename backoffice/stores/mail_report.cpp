/*
 * Runs the daily report mail and the mail account test, and starts them off the calling thread.
 * send_mail_report parses the stored setting, then checks the internet and the SMTP login. It has
 * the job's maker build the asked-for workbooks on a connection of its own, reads them in as
 * attachments and sends, and each step that fails ends with its own MailOutcome. start_mail_report
 * counts running reports in a shared atomic that mail_report_running reads, then hands the work to
 * run_mail_work, which posts the outcome back to done.
 */
#include "backoffice/stores/mail_report.h"

#include <QFile>

#include <atomic>
#include <memory>
#include <optional>

#include "backoffice/stores/mail_report_content.h"
#include "backoffice/stores/mail_settings.h"
#include "core/state/owned_worker.h"
#include "helpers.h"
#include "ping.h"

namespace {

// Raised by start_mail_report before the worker starts; lowered once the worker's send_mail_report
// returns, or at once when no worker could start.
std::atomic<int> running_reports{0};

// An outcome that is not sent and carries no export failures; send_mail_report adds those
// afterwards.
MailOutcome failure(const QString& message, int type, const QString& detail) {
  return MailOutcome{message, type, detail, false, {}};
}

// Reads one workbook for the mail; the mark says whether it went in.
QString attach_file(const QString& path, const QString& name, std::vector<SmtpAttachment>& attachments) {
  QFile file(path);
  // The empty path is tested before the open, so a workbook that was not made gets the failure
  // mark, just as an unreadable file does.
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return QStringLiteral("假");
  const QByteArray bytes = file.readAll();
  // A read error after a good open also counts as not attached, so a partly read workbook never
  // goes into the mail.
  if (file.error() != QFileDevice::NoError) return QStringLiteral("假");
  // Only a complete read is appended, and it is named by the caller, not by the file's path.
  attachments.push_back({name, bytes});
  return QStringLiteral("真");
}

}  // namespace

bool check_internet(const QByteArray& host, int timeout_ms) {
  // A name that does not resolve gives an empty address, which fails the test at once without any
  // echo.
  const QByteArray address = resolve_host_address(host);
  return !address.isEmpty() && ping_address(address, timeout_ms) == PingResult::Answered;
}

MailOutcome send_mail_report(const MailReportJob& job) {
  const std::optional<MailReportSettings> settings = parse_mail_settings(job.mail_setting);
  // With fewer than ten fields the result is a default outcome: empty message, type 0 and not
  // sent, so nothing is shown.
  if (!settings) return {};
  // Each call reads the clock again (the job's clock when set), so the attachment names and the
  // body each carry the time of their own call.
  auto now_cn = [&] {
    return format_local_time(1, job.clock ? job.clock() : QDateTime::currentDateTime());
  };
  SmtpAccount account = mail_smtp_account(*settings);
  // The job's time-out replaces whatever mail_smtp_account set, and bounds each exchange of both
  // the login check and the send.
  account.timeout_ms = job.smtp_timeout_ms;

  // The internet is tested before the server, so a dead line is told apart from a wrong server;
  // both are errors (16), and only the login failure carries the SMTP reason.
  if (!check_internet(job.internet_host)) return failure(kMailInternetFailed, 16, {});
  if (QString error = smtp_check_login(account); !error.isEmpty()) return failure(kMailServerFailed, 16, error);

  // Only the exact text 是 asks for an attachment. Any other value, empty included, leaves it out
  // and leaves its mark empty in the body.
  const bool want_low_stock = settings->attach_low_stock == QStringLiteral("是");
  const bool want_bills = settings->attach_bills == QStringLiteral("是");
  MailAttachmentFiles files;
  // The database is opened only when a workbook is asked for and a maker is set, and the
  // connection is released when this block ends. Without a maker, files keeps empty paths, so each
  // asked-for attachment gets the failure mark.
  if ((want_low_stock || want_bills) && job.make_attachments) {
    std::unique_ptr<db::Connection> connection = db::Connection::open(job.database);
    files = job.make_attachments(connection.get(), want_low_stock, want_bills);
  }
  std::vector<SmtpAttachment> attachments;
  QString low_stock_mark, bills_mark;
  if (want_low_stock) low_stock_mark = attach_file(files.low_stock_path, now_cn() + kLowStockAttachmentSuffix, attachments);
  if (want_bills) bills_mark = attach_file(files.bills_path, now_cn() + kBillsAttachmentSuffix, attachments);

  const QString body = mail_report_body(now_cn(), low_stock_mark, bills_mark);
  // The attachments are moved into the mail and not used again here.
  const QString error = smtp_send(account, build_report_mail(*settings, body, std::move(attachments)));
  // A send is information (64) whether it went out or not, unlike the two connection failures
  // above, which are errors (16).
  MailOutcome outcome = error.isEmpty() ? MailOutcome{kMailSent, 64, {}, true, {}} : failure(kMailSendFailed, 64, error);
  // Export failures ride along on every outcome that got past the login check, sent or not.
  outcome.export_failures = std::move(files.failures);
  return outcome;
}

MailOutcome test_mail_login(const QString& mail_domain, const QString& port_text, const QString& account,
                            const QString& password, int timeout_ms) {
  // Built from the values as typed, not from the stored setting, but on the same route as the
  // report.
  SmtpAccount smtp = mail_smtp_account(mail_domain, port_text, account, password);
  smtp.timeout_ms = timeout_ms;
  const QString error = smtp_check_login(smtp);
  if (!error.isEmpty()) return failure(kMailServerFailed, 16, error);
  // A good test is information and is marked not sent, since no mail went out.
  return MailOutcome{kMailTestSucceeded, 64, {}, false, {}};
}

bool mail_report_running() { return running_reports.load() > 0; }

bool run_mail_work(std::function<MailOutcome()> work, QObject* receiver,
                   std::function<void(const MailOutcome&)> done) {
  // The receiver (the program when none) owns the worker: its end stops the exchange under way.
  return OwnedWorker::start(receiver, [work = std::move(work), done = std::move(done)](
                                          const WorkerStop&, const OwnedWorker::Post& post) {
    // work runs on the worker thread. The outcome is copied into the posted closure, so done
    // receives its own copy on the receiving side.
    const MailOutcome outcome = work();
    post([done, outcome] { done(outcome); });
  });
}

bool start_mail_report(MailReportJob job, QObject* receiver, std::function<void(const MailOutcome&)> done) {
  // Counted before the start, so mail_report_running is already true when this returns true.
  ++running_reports;
  const bool started = run_mail_work(
      [job = std::move(job)]() mutable {
        MailOutcome outcome = send_mail_report(job);
        // Lowered on the worker right after the send, before the outcome is posted back.
        --running_reports;
        return outcome;
      },
      receiver, std::move(done));
  // When no worker started, the lambda never runs, so the count raised above is taken back here.
  if (!started) --running_reports;
  return started;
}
