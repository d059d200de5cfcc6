#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

#include "core/database/db.h"
#include "smtp_client.h"

// The daily report mail and the mail account test: the work, off the window thread, and the
// message each ends with.

inline const QString kMailInternetFailed = QStringLiteral("连接互联网失败");
inline const QString kMailServerFailed = QStringLiteral("连接邮件服务器失败");
inline const QString kMailSent = QStringLiteral("上报数据发送完毕");
inline const QString kMailSendFailed = QStringLiteral("上报数据发送失败可能是网络原因");
inline const QString kMailTestSucceeded = QStringLiteral("连接邮件服务成功");

// A public web host that answers echo requests from wherever a shop is.
inline constexpr char kInternetProbeHost[] = "www.baidu.com";

// What a workbook export told the user, kept by the worker for the window thread.
struct MailExportFailure {
  QString message;
  bool system_box = false;  // the message goes in the system's box, as the export pages show it
};

struct MailOutcome {
  QString message;  // for show_message; empty when there is nothing to show
  int type = 0;     // 16 error, 64 information
  QString detail;   // the SMTP client's reason on failure
  bool sent = false;
  std::vector<MailExportFailure> export_failures;  // shown before message
};

// The workbooks asked for, made on the worker's own connection (null when none could be opened);
// an empty path means that workbook was not made.
struct MailAttachmentFiles {
  QString low_stock_path;
  QString bills_path;
  std::vector<MailExportFailure> failures;
};
using MailAttachmentMaker =
    std::function<MailAttachmentFiles(db::Connection* connection, bool low_stock, bool bills)>;

struct MailReportJob {
  QString mail_setting;          // a copy of 邮件 as it stood when the report started
  db::ConnectParams database;    // the worker opens a connection of its own, only for attachments
  MailAttachmentMaker make_attachments;
  QByteArray internet_host = kInternetProbeHost;  // whose echo says the internet answers
  std::function<QDateTime()> clock;               // empty: the local time
  int smtp_timeout_ms = 60000;                    // each exchange with the mail server
};

// The internet test: the host (a name or an address) answers an ICMP echo within the time-out.
// It is asked apart from the mail server, so that a wrong server or port is told as such.
bool check_internet(const QByteArray& host, int timeout_ms = 2000);

// The report, start to end, on the calling thread.
MailOutcome send_mail_report(const MailReportJob& job);

// The account test of the settings window: log in and say NOOP with the values as typed.
MailOutcome test_mail_login(const QString& mail_domain, const QString& port_text, const QString& account,
                            const QString& password, int timeout_ms = 15000);

// True while a report started by start_mail_report is still running.
bool mail_report_running();

// Runs send_mail_report on a worker thread; done then receives the outcome on the window
// thread. False when no thread could be started. Owned as run_mail_work's.
bool start_mail_report(MailReportJob job, QObject* receiver, std::function<void(const MailOutcome&)> done);

// Runs work on a worker thread and hands its outcome to done on the window thread, unless
// receiver (when given) is gone by then. The receiver owns the thread (the program when none):
// its end, or the program's, stops the exchange under way and waits for it (OwnedWorker).
bool run_mail_work(std::function<MailOutcome()> work, QObject* receiver,
                   std::function<void(const MailOutcome&)> done);
