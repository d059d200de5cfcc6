/*
 * Exercises the mailed daily report: parsing the ten-field mail setting, the body text and
 * attachment names, the rule for when a tick starts a report, and the whole send against a local
 * fake SMTP server. A MailReportJob carries the setting, the database parameters, a clock, a
 * time-out, the host used for the internet check and a maker for the attachment workbooks.
 * send_mail_report runs a job on the calling thread; start_mail_report runs it on a worker and
 * hands the outcome back to the window thread unless its receiver is gone. A send first logs in
 * once as a check, then makes the workbooks, then sends, so one report leaves two spoken SMTP
 * sessions.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "backoffice/excel/xls_export_layout.h"
#include "backoffice/excel/xls_exports.h"
#include "backoffice/excel/xls_reader.h"
#include "backoffice/mail_report_tick.h"
#include "backoffice/stores/mail_report.h"
#include "backoffice/stores/mail_report_content.h"
#include "backoffice/stores/mail_schedule.h"
#include "backoffice/stores/mail_settings.h"
#include "core/kit/modal.h"
#include "core/shell/main_pages.h"
#include "core/state/owned_threads.h"
#include "core/state/program_state.h"
#include "fake_smtp_server.h"
#include "helpers.h"
#include "program_fixture.h"
#include "test_helpers.h"
#include "smtp_route.h"
#include "test_db.h"

namespace {

// Builds the ten '|' fields in the order the parser reads them: domain, port, account, password,
// recipient, subject, send time, enabled, low-stock flag, bills flag. The time is always 08:30:00,
// so callers can swap it with replace().
QString setting(int port, const QString& password, const QString& enabled, const QString& low_stock,
                const QString& bills) {
  return QStringLiteral("example|%1|shop@example.com|%2|boss@example.org|今日报表 火锅店|08:30:00|%3|%4|%5")
      .arg(port)
      .arg(password, enabled, low_stock, bills);
}

// ---- settings and texts ----

TEST(MailSettings, TenFieldsOrNone) {
  // Fields are taken by position and kept as text, including the port.
  const auto full = parse_mail_settings(QStringLiteral("qq|465|a@qq.com|pw|b@x.com|主题|08:30:00|是|否|是"));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->mail_domain, QStringLiteral("qq"));
  EXPECT_EQ(full->smtp_port, QStringLiteral("465"));
  EXPECT_EQ(full->account, QStringLiteral("a@qq.com"));
  EXPECT_EQ(full->password, QStringLiteral("pw"));
  EXPECT_EQ(full->recipient, QStringLiteral("b@x.com"));
  EXPECT_EQ(full->subject, QStringLiteral("主题"));
  EXPECT_EQ(full->send_time, QStringLiteral("08:30:00"));
  EXPECT_EQ(full->enabled, QStringLiteral("是"));
  EXPECT_EQ(full->attach_low_stock, QStringLiteral("否"));
  EXPECT_EQ(full->attach_bills, QStringLiteral("是"));

  // An empty value and a nine-field value both give no settings.
  EXPECT_FALSE(parse_mail_settings(QString()));
  EXPECT_FALSE(parse_mail_settings(QStringLiteral("qq|465|a@qq.com|pw|b@x.com|主题|08:30:00|是|否")));
  // A "|" typed into the password shifts everything after it.
  const auto shifted = parse_mail_settings(QStringLiteral("qq|465|a@qq.com|p|w|b@x.com|主题|08:30:00|是|否|是"));
  ASSERT_TRUE(shifted);
  // Eleven fields are accepted and read from the front: the recipient becomes "w", the bills flag
  // reads the tenth field, "否", and the last field is dropped.
  EXPECT_EQ(shifted->recipient, QStringLiteral("w"));
  EXPECT_EQ(shifted->attach_bills, QStringLiteral("否"));

  EXPECT_EQ(smtp_server_name(QStringLiteral("163")), QStringLiteral("smtp.163.com"));
  // Port text is trimmed and must be all digits; anything else, including an empty text, gives 0,
  // e.g. "25abc" gives 0, not 25.
  const std::pair<const char*, int> ports[] = {{"25", 25}, {" 465 ", 465}, {"", 0}, {"abc", 0}, {"25abc", 0}};
  for (const auto& [text, port] : ports) EXPECT_EQ(smtp_port_number(QString::fromUtf8(text)), port) << text;
}

TEST(MailContent, BodyNamesAndTimeText) {
  const QString now_cn = QStringLiteral("2026年12月12日08时30分00秒");
  // The body is the time text followed by a fixed greeting; each flag passed is appended in order,
  // low stock first, and an empty flag adds nothing.
  const QString plain = mail_report_body(now_cn, QString(), QString());
  EXPECT_TRUE(plain.startsWith(now_cn + QStringLiteral("：您好这是最新的消息请查收，非常感谢使用【")));
  EXPECT_TRUE(plain.contains(QStringLiteral("】")));
  EXPECT_TRUE(plain.endsWith(QStringLiteral("请联系本店的系统管理员。\r\n")));
  EXPECT_EQ(mail_report_body(now_cn, QStringLiteral("真"), QStringLiteral("假")), plain + QStringLiteral("真假"));
  EXPECT_EQ(mail_report_body(now_cn, QString(), QStringLiteral("真")), plain + QStringLiteral("真"));

  EXPECT_EQ(now_cn + kLowStockAttachmentSuffix, QStringLiteral("2026年12月12日08时30分00秒库存报警附件.xls"));
  EXPECT_EQ(now_cn + kBillsAttachmentSuffix, QStringLiteral("2026年12月12日08时30分00秒账单附件.xls"));

  const auto settings = parse_mail_settings(setting(25, "pw", "是", "否", "否"));
  // The account is both sender and copy, so cc equals from.
  const SmtpMail mail = build_report_mail(*settings, plain, {});
  EXPECT_EQ(mail.from, QStringLiteral("shop@example.com"));
  EXPECT_EQ(mail.cc, QStringLiteral("shop@example.com"));
  EXPECT_EQ(mail.to, QStringLiteral("boss@example.org"));
  EXPECT_EQ(mail.subject, QStringLiteral("今日报表 火锅店"));
}

// ---- when the report starts ----

struct Tick {
  // at carries milliseconds. By default a tick sees an enabled report at 08:30:00 with none
  // running.
  const char* at;  // "yyyy-MM-dd HH:mm:ss.zzz"
  bool expected;
  const char* send_time = "08:30:00";
  const char* enabled = "是";
  bool running = false;
};

struct ScheduleCase {
  const char* what;
  std::vector<Tick> ticks;
};

TEST(MailSchedule, FireRule) {
  // Taken together, the cases require this: a tick fires when it is inside the send second or has
  // just crossed it since the schedule's previous tick, the flag is exactly 是, the time text
  // matches two-digit form and no report runs. A first tick after the second, a long jump across
  // it and a clock set back do not fire.
  const std::vector<ScheduleCase> cases = {
      {"exact second, once",
       {{"2026-12-12 08:29:59.500", false}, {"2026-12-12 08:30:00.500", true}, {"2026-12-12 08:30:01.500", false}}},
      {"skipped second still sends",
       {{"2026-12-12 08:29:59.900", false}, {"2026-12-12 08:30:01.100", true}, {"2026-12-12 08:30:02.100", false}}},
      {"two ticks in one second", {{"2026-12-12 08:30:00.100", true}, {"2026-12-12 08:30:00.900", false}}},
      {"started after the time: never late", {{"2026-12-12 08:30:05.000", false}, {"2026-12-12 08:30:06.000", false}}},
      {"started at the second itself", {{"2026-12-12 08:30:00.000", true}}},
      {"time moved later the same day sends again",
       {{"2026-12-12 08:30:00.000", true},
        {"2026-12-12 08:31:00.000", true, "08:31:00"},
        {"2026-12-12 08:31:01.000", false, "08:30:00"}}},
      {"next day sends again", {{"2026-12-12 08:30:00.000", true}, {"2026-12-13 08:30:00.000", true}}},
      {"across midnight",
       {{"2026-12-12 23:59:59.000", false, "00:00:00"}, {"2026-12-13 00:00:01.000", true, "00:00:00"}}},
      {"one-digit hour never matches",
       {{"2026-12-12 08:29:59.000", false, "8:30:00"}, {"2026-12-12 08:30:00.000", false, "8:30:00"}}},
      {"not switched on", {{"2026-12-12 08:30:00.000", false, "08:30:00", "否"}}},
      {"switched on only by exactly 是", {{"2026-12-12 08:30:00.000", false, "08:30:00", "是 "}}},
      {"never while one runs", {{"2026-12-12 08:30:00.000", false, "08:30:00", "是", true}}},
      {"a suspended PC does not catch up",
       {{"2026-12-12 08:00:00.000", false}, {"2026-12-12 09:00:00.000", false}}},
      {"clock set back does not repeat",
       {{"2026-12-12 08:30:00.000", true}, {"2026-12-12 08:29:58.000", false}, {"2026-12-12 08:30:00.000", false}}},
  };
  for (const ScheduleCase& c : cases) {
    // A fresh schedule for each case: what it remembers of earlier ticks lasts only within that
    // case.
    MailReportSchedule schedule;
    for (const Tick& t : c.ticks) {
      // Each tick can carry its own send time and enabled flag, swapped into the setting here.
      const QString value = setting(25, "pw", QString::fromUtf8(t.enabled), "否", "否")
                                .replace(QStringLiteral("08:30:00"), QString::fromUtf8(t.send_time));
      const QDateTime now = QDateTime::fromString(QString::fromUtf8(t.at), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
      ASSERT_TRUE(now.isValid()) << t.at;
      EXPECT_EQ(schedule.due(value, now, t.running), t.expected) << c.what << " at " << t.at;
    }
  }
  // A nine-field setting is never due, even exactly at its send time.
  MailReportSchedule schedule;
  EXPECT_FALSE(schedule.due(QStringLiteral("example|25|a|b|c|d|08:30:00|是|否"), QDateTime(QDate(2026, 12, 12), QTime(8, 30)),
                            false))
      << "nine fields";
}

// ---- the report against a real SMTP server ----

// A host name that never resolves: no echo can answer.
const QByteArray kNoInternet = kUnresolvableHost.toLatin1();

// The sessions that spoke SMTP (a client may connect and hang up without a word).
std::vector<FakeSmtpServer::Session> smtp_sessions(const FakeSmtpServer& server) {
  std::vector<FakeSmtpServer::Session> spoken;
  // A session with no lines connected and hung up without speaking SMTP.
  for (const auto& session : server.sessions())
    if (!session.lines.empty()) spoken.push_back(session);
  return spoken;
}

class MailReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The route is optional so that one test can replace it with one built from a certificate
    // file, and so TearDown can end it before the other members.
    route.emplace();
    database = std::make_unique<TestDatabase>();
    ASSERT_TRUE(files.isValid());
  }
  void TearDown() override { route.reset(); }

  // A job whose workbooks are written by the maker on the worker's own connection.
  MailReportJob job_for(const QString& mail_setting) {
    MailReportJob job;
    job.mail_setting = mail_setting;
    job.database = database->params();
    // A fixed clock gives the body and attachment names one known time text, now_cn.
    job.clock = [] { return QDateTime(QDate(2026, 12, 12), QTime(8, 30, 0)); };
    job.smtp_timeout_ms = 5000;
    job.internet_host = "127.0.0.1";  // the loopback answers echoes: the internet is there
    // The maker stamps each file with the goods count read on the connection it is handed, so a
    // trailing "0" shows the file was made on the worker's own connection to the empty test
    // database. Given no connection it makes nothing, and bills_fail leaves out only the bills
    // file.
    job.make_attachments = [this](db::Connection* connection, bool low_stock, bool bills) {
      ++maker_calls;
      MailAttachmentFiles made;
      if (!connection) return made;
      const auto goods = connection->query(QStringLiteral("select count(*) as n from 商品"));
      const QByteArray stamp = goods ? goods->rows.at(0)["n"].toUtf8() : QByteArray("failed");
      if (low_stock && write_bytes_file(files.filePath("kc.xls"), low_stock_bytes + stamp))
        made.low_stock_path = files.filePath("kc.xls");
      if (bills && !bills_fail && write_bytes_file(files.filePath("zd.xls"), bills_bytes + stamp))
        made.bills_path = files.filePath("zd.xls");
      return made;
    };
    return job;
  }

  std::optional<LocalSmtpRoute> route;
  std::unique_ptr<TestDatabase> database;
  QTemporaryDir files;
  int maker_calls = 0;
  bool bills_fail = false;
  const QByteArray low_stock_bytes = QByteArray("\xD0\xCF\x11\xE0 low stock \0\x01\xff", 16);
  // The zero bytes and the 70000-byte bills file make the round trip check a large binary
  // attachment, not only short text.
  const QByteArray bills_bytes = QByteArray(70000, '\x5a') + QByteArray("\0bills", 6);
  const QString now_cn = QStringLiteral("2026年12月12日08时30分00秒");
};

// A full send: the outcome is kMailSent with type 64 and sent true, and the maker runs once.
TEST_F(MailReportTest, SendsTheReportWithBothWorkbooks) {
  FakeSmtpServer server;
  const MailOutcome outcome = send_mail_report(job_for(setting(server.port(), "secret", "是", "是", "是")));
  EXPECT_EQ(outcome.message, kMailSent);
  EXPECT_EQ(outcome.type, 64);
  EXPECT_TRUE(outcome.sent) << outcome.detail.toStdString();
  EXPECT_EQ(maker_calls, 1);
  // The server ends its sessions on its own time, so the test waits for both before reading them.
  ASSERT_TRUE(server.wait_for_ended_sessions(2, 5000));

  const auto sessions = smtp_sessions(server);
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_TRUE(sessions[0].authenticated);  // the login check, before the workbooks are made
  EXPECT_TRUE(sessions[0].messages.empty());
  const FakeSmtpServer::Session& send = sessions[1];
  EXPECT_TRUE(send.authenticated);
  EXPECT_EQ(send.mail_from, "shop@example.com");
  // The account is added as a second recipient, matching the cc header.
  EXPECT_EQ(send.recipients, (std::vector<QByteArray>{"boss@example.org", "shop@example.com"}));
  ASSERT_EQ(send.messages.size(), 1u);

  const ParsedMail mail = parse_mail(send.messages[0]);
  EXPECT_EQ(mail.subject, QStringLiteral("今日报表 火锅店"));
  EXPECT_EQ(mail.headers.value("to"), "<boss@example.org>");
  EXPECT_EQ(mail.headers.value("cc"), "<shop@example.com>");
  EXPECT_EQ(mail.headers.value("from"), "<shop@example.com>");
  ASSERT_EQ(mail.parts.size(), 3u);
  // Both flags read 真 because both workbooks were made and attached.
  EXPECT_EQ(QString::fromUtf8(mail.parts[0].body), mail_report_body(now_cn, "真", "真"));
  EXPECT_EQ(mail.parts[1].file_name, now_cn + QStringLiteral("库存报警附件.xls"));
  EXPECT_EQ(mail.parts[1].body, low_stock_bytes + "0");  // made on the worker's connection: no goods yet
  EXPECT_EQ(mail.parts[2].file_name, now_cn + QStringLiteral("账单附件.xls"));
  EXPECT_EQ(mail.parts[2].body, bills_bytes + "0");
}

// A flag is appended only for an attachment that was asked for: 真 when its file was made, 假 when
// it was not. With none asked the maker is never called.
TEST_F(MailReportTest, AttachmentChoicesAndAFailedWorkbook) {
  struct Case {
    const char* what;
    const char* low_stock;
    const char* bills;
    bool bills_fail;
    QString body_marks;
    QStringList names;
    int maker_calls;
  };
  const std::vector<Case> cases = {
      {"none asked", "否", "否", false, QString(), {}, 0},
      {"bills only", "否", "是", false, QStringLiteral("真"), {now_cn + kBillsAttachmentSuffix}, 1},
      {"bills workbook not made", "是", "是", true, QStringLiteral("真假"), {now_cn + kLowStockAttachmentSuffix}, 1},
  };
  for (const Case& c : cases) {
    FakeSmtpServer server;
    maker_calls = 0;
    bills_fail = c.bills_fail;
    const MailOutcome outcome = send_mail_report(job_for(setting(server.port(), "secret", "是", c.low_stock, c.bills)));
    EXPECT_EQ(outcome.message, kMailSent) << c.what;
    EXPECT_EQ(maker_calls, c.maker_calls) << c.what;
    ASSERT_TRUE(server.wait_for_ended_sessions(2, 5000)) << c.what;
    // The second spoken session is the send; the first is the login check.
    const ParsedMail mail = parse_mail(smtp_sessions(server).at(1).messages.at(0));
    ASSERT_EQ(mail.parts.size(), static_cast<size_t>(1 + c.names.size())) << c.what;
    EXPECT_EQ(QString::fromUtf8(mail.parts[0].body), mail_report_body(now_cn, QString(), QString()) + c.body_marks)
        << c.what;
    for (int i = 0; i < c.names.size(); ++i) EXPECT_EQ(mail.parts[i + 1].file_name, c.names[i]) << c.what;
  }
}

// Every failure stops before the maker. No internet, a closed port or a wrong password fail at the
// check with type 16; a refused recipient fails at the send with type 64; a nine-field setting
// returns an empty message with type 0. Only the offline case has no detail.
TEST_F(MailReportTest, FailuresShowTheirMessagesAndSendNothing) {
  FakeSmtpServer server;
  FakeSmtpServer::Options refusing;
  refusing.refuse_recipients = true;
  FakeSmtpServer refusing_server(refusing);

  struct Case {
    const char* what;
    MailReportJob job;
    QString message;
    int type;
    bool has_detail;
  };
  MailReportJob offline = job_for(setting(server.port(), "secret", "是", "是", "是"));
  offline.internet_host = kNoInternet;
  // The internet answers; nothing listens where the settings say the mail server is.
  MailReportJob wrong_port = job_for(setting(static_cast<int>(free_port()), "secret", "是", "是", "是"));
  const std::vector<Case> cases = {
      {"no internet", offline, kMailInternetFailed, 16, false},
      {"wrong server or port", wrong_port, kMailServerFailed, 16, true},
      {"wrong password", job_for(setting(server.port(), "wrong", "是", "是", "是")), kMailServerFailed, 16, true},
      {"recipient refused", job_for(setting(refusing_server.port(), "secret", "是", "否", "否")), kMailSendFailed, 64,
       true},
      {"nine fields", job_for(QStringLiteral("example|25|a|b|c|d|08:30:00|是|否")), QString(), 0, false},
  };
  for (const Case& c : cases) {
    maker_calls = 0;
    const MailOutcome outcome = send_mail_report(c.job);
    EXPECT_EQ(outcome.message, c.message) << c.what;
    EXPECT_EQ(outcome.type, c.type) << c.what;
    EXPECT_FALSE(outcome.sent) << c.what;
    EXPECT_EQ(!outcome.detail.isEmpty(), c.has_detail) << c.what;
    EXPECT_EQ(maker_calls, 0) << c.what;
  }
  // Whatever connected, no session on either server carried a message.
  for (const auto& session : server.sessions()) EXPECT_TRUE(session.messages.empty());
  for (const auto& session : refusing_server.sessions()) EXPECT_TRUE(session.messages.empty());
}

// test_mail_login checks typed values without a saved setting. A wrong password, a non-number port
// and an empty port all end as a server failure with detail, as does a domain with a space and a
// slash.
TEST_F(MailReportTest, LoginTestOfTypedValues) {
  FakeSmtpServer server;
  const QString port = QString::number(server.port());
  const MailOutcome ok = test_mail_login("example", port, "shop@example.com", "secret");
  EXPECT_EQ(ok.message, kMailTestSucceeded) << ok.detail.toStdString();
  EXPECT_EQ(ok.type, 64);
  const std::pair<QString, QString> failing[] = {{port, "wrong"}, {"abc", "secret"}, {"", "secret"}};
  for (const auto& [port_text, password] : failing) {
    const MailOutcome bad = test_mail_login("example", port_text, "shop@example.com", password);
    EXPECT_EQ(bad.message, kMailServerFailed) << port_text.toStdString();
    EXPECT_EQ(bad.type, 16);
    EXPECT_FALSE(bad.detail.isEmpty());
  }
  EXPECT_EQ(test_mail_login("exa mple/", port, "shop@example.com", "secret").message, kMailServerFailed);
  // Waits for two sessions to end, then checks that none spoken went past login to MAIL or DATA.
  ASSERT_TRUE(server.wait_for_ended_sessions(2, 5000));
  for (const auto& session : smtp_sessions(server)) {
    EXPECT_FALSE(session.sent("MAIL"));
    EXPECT_FALSE(session.sent("DATA"));
  }
}

// Against a STARTTLS server, the first report fails because the certificate's authority is
// unknown. A route built from the CA file lets the second report through, which leaves three
// spoken sessions: the refused one, which never reached AUTH, then the check and the send, the
// send over TLS.
TEST_F(MailReportTest, ReportOverStartTlsTrustsTheTestAuthority) {
  const TestCertificate certificate = make_test_certificate("smtp.example.com");
  QTemporaryFile ca;
  ASSERT_TRUE(ca.open());
  ca.write(certificate.certificate_pem);
  ca.flush();
  FakeSmtpServer::Options options;
  options.tls = FakeSmtpServer::Tls::StartTls;
  options.certificate = certificate;
  FakeSmtpServer server(options);
  const QString value = setting(server.port(), "secret", "是", "否", "是");

  EXPECT_EQ(send_mail_report(job_for(value)).message, kMailServerFailed) << "an unknown authority is refused";
  // emplace replaces the current route with one given the CA file.
  route.emplace(ca.fileName());
  const MailOutcome outcome = send_mail_report(job_for(value));
  EXPECT_EQ(outcome.message, kMailSent) << outcome.detail.toStdString();
  const auto sessions = smtp_sessions(server);
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_FALSE(sessions[0].sent("AUTH"));
  EXPECT_TRUE(sessions[2].tls);
  EXPECT_EQ(sessions[2].messages.size(), 1u);
}

// Waits on the window thread, serving its events, until done() or the time-out.
bool serve_events_until(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < timeout_ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// start_mail_report returns at once. The stalled server holds the worker until its 1500 ms
// time-out, while the window thread keeps firing timers and querying its own connection. The
// callback notes whether each outcome arrived on the window thread.
TEST_F(MailReportTest, WorkerRunsOffTheWindowThreadAndReportsToIt) {
  FakeSmtpServer::Options stalling;
  stalling.stall = true;
  FakeSmtpServer stalled(stalling);
  std::vector<MailOutcome> outcomes;
  bool on_window_thread = true;
  auto done = [&](const MailOutcome& outcome) {
    on_window_thread = on_window_thread && QThread::currentThread() == QCoreApplication::instance()->thread();
    outcomes.push_back(outcome);
  };

  MailReportJob job = job_for(setting(stalled.port(), "secret", "是", "是", "是"));
  job.smtp_timeout_ms = 1500;
  // A null receiver ties the report to the program rather than to a window.
  ASSERT_TRUE(start_mail_report(job, nullptr, done));
  EXPECT_TRUE(mail_report_running());
  // While the server stalls the window thread goes on: timers fire and its own queries run.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(100);
  auto window_connection = database->connect();
  // Five 100 ms timer ticks within 3 s show that the window thread was not blocked.
  ASSERT_TRUE(serve_events_until([&] { return ticks >= 5; }, 3000));
  EXPECT_TRUE(window_connection->query(QStringLiteral("select 1")).has_value());
  EXPECT_TRUE(mail_report_running()) << "the worker is still at the stalled server";
  ASSERT_TRUE(serve_events_until([&] { return outcomes.size() == 1; }, 5000));
  EXPECT_EQ(outcomes[0].message, kMailServerFailed);
  // With the outcome in, no report is running, so the next start is accepted.
  EXPECT_FALSE(mail_report_running());

  // A report that failed its internet test leaves everything ready for the next one.
  MailReportJob offline = job_for(setting(stalled.port(), "secret", "是", "否", "否"));
  offline.internet_host = kNoInternet;
  ASSERT_TRUE(start_mail_report(offline, nullptr, done));
  ASSERT_TRUE(serve_events_until([&] { return outcomes.size() == 2; }, 5000));
  EXPECT_EQ(outcomes[1].message, kMailInternetFailed);

  FakeSmtpServer server;
  ASSERT_TRUE(start_mail_report(job_for(setting(server.port(), "secret", "是", "是", "否")), nullptr, done));
  ASSERT_TRUE(serve_events_until([&] { return outcomes.size() == 3; }, 5000));
  EXPECT_EQ(outcomes[2].message, kMailSent);
  EXPECT_TRUE(on_window_thread);

  // A receiver gone before the outcome arrives drops it.
  auto receiver = std::make_unique<QObject>();
  // run_mail_work runs any function as the work. Destroying the receiver straight afterwards drops
  // its outcome, so the count is still three after 300 ms.
  ASSERT_TRUE(run_mail_work([] { return MailOutcome{kMailSent, 64, {}, true, {}}; }, receiver.get(), done));
  receiver.reset();
  QElapsedTimer settle;
  settle.start();
  serve_events_until([&] { return settle.elapsed() > 300; }, 1000);
  EXPECT_EQ(outcomes.size(), 3u);
}

// With a 60 s time-out the stalled exchange would outlast the test, so only a stop can end it:
// destroying the receiver of a window-owned report, or free_statics for a program-owned one.
// Either must leave no report running, no owned threads and no call to done.
TEST_F(MailReportTest, ItsReceiversOrTheProgramsEndStopsAReportAtAStalledServer) {
  FakeSmtpServer::Options stalling;
  stalling.stall = true;
  FakeSmtpServer stalled(stalling);
  MailReportJob job = job_for(setting(stalled.port(), "secret", "是", "否", "否"));
  job.smtp_timeout_ms = 60000;
  bool called = false;
  const auto done = [&](const MailOutcome&) { called = true; };
  std::size_t sessions = 0;
  // The account test belongs to its window; the report of the tick to the program.
  for (const bool with_receiver : {true, false}) {
    SCOPED_TRACE(with_receiver ? "the receiver's end" : "the program's end");
    auto receiver = std::make_unique<QObject>();
    ASSERT_TRUE(start_mail_report(job, with_receiver ? receiver.get() : nullptr, done));
    ++sessions;
    // Waits until the worker has connected, so the stop lands in the middle of the exchange.
    ASSERT_TRUE(serve_events_until([&] { return stalled.sessions().size() == sessions; }, 10000))
        << "the report never reached the server";
    if (with_receiver) receiver.reset();
    else free_statics();  // as the program ends after its event loop
    // Stopped and joined within the bound, far inside the exchange's own time-out.
    EXPECT_FALSE(mail_report_running());
    EXPECT_EQ(owned_threads_running(), 0);
  }
  // Serves events briefly, so a queued outcome would have arrived if one had been sent.
  serve_events_until([] { return false; }, 200);
  EXPECT_FALSE(called) << "an ended report says nothing";
}

}  // namespace

namespace {

class MailReportTickTest : public ProgramTest {};

// make_schedule_mail_report builds the tick from a maker and the internet-check host, and reads
// the mail setting from the program state on each call. Ticks just before, exactly at and half a
// second into the send second start one report, whose outcome shows as one message.
TEST_F(MailReportTickTest, TickStartsTheReportAndShowsItsOutcome) {
  const LocalSmtpRoute route;
  FakeSmtpServer server;
  state().settings_row.邮件 = setting(server.port(), "secret", "是", "是", "否");
  QString worker_database;
  auto tick = make_schedule_mail_report(
      [&](db::Connection* connection, bool low_stock, bool bills) {
    // Records which database the worker's connection opened, to compare with the test database.
    if (connection) worker_database = connection->query("select database() as d")->rows.at(0)["d"];
    const QString path = run_folder->file("kc.xls");
    write_bytes_file(path, "workbook");
    // Only the low-stock path is returned; the bills path stays empty, so the mail has one
    // attachment.
    return MailAttachmentFiles{low_stock ? path : QString(), QString(), {}};
      },
      "127.0.0.1");
  answers->expect_message(kMailSent);
  const QDate today = QDate::currentDate();
  tick(QDateTime(today, QTime(8, 29, 59)));
  EXPECT_FALSE(mail_report_running());
  tick(QDateTime(today, QTime(8, 30, 0)));
  tick(QDateTime(today, QTime(8, 30, 0, 500)));
  ASSERT_TRUE(serve_events_until([&] { return !answers->messages.empty(); }, 10000));
  // Serves 200 ms more, so a second outcome would show if the half-second tick had started another
  // report.
  serve_events_until([] { return false; }, 200);
  ASSERT_EQ(answers->texts(), QStringList{kMailSent});
  EXPECT_EQ(worker_database, database->name());
  const auto sessions = smtp_sessions(server);
  ASSERT_EQ(sessions.size(), 2u);
  const ParsedMail mail = parse_mail(sessions[1].messages.at(0));
  ASSERT_EQ(mail.parts.size(), 2u);
  EXPECT_TRUE(mail.parts[1].file_name.endsWith(kLowStockAttachmentSuffix));
  EXPECT_EQ(mail.parts[1].body, "workbook");

  // Switched off: the next day's tick sends nothing.
  state().settings_row.邮件 = setting(server.port(), "secret", "否", "是", "否");
  // The next day at the send time, switched off: no report starts.
  tick(QDateTime(today.addDays(1), QTime(8, 30, 0)));
  EXPECT_FALSE(mail_report_running());
}

// Every cell of the first sheet of a workbook given as bytes, as texts.
std::vector<QStringList> workbook_texts(const QByteArray& bytes) {
  std::vector<QStringList> out;
  QTemporaryFile file(QDir::tempPath() + "/workbook-XXXXXX.xls");
  // The bytes go through a temporary file because the reader takes a path. Non-text cells become
  // empty strings, so numbers compare only if they were written as text.
  if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) return out;
  QString error;
  const auto sheet = excel::read_sheet(file.fileName(), 0, &error);
  EXPECT_TRUE(sheet) << error.toStdString();
  if (!sheet) return out;
  for (const auto& row : sheet->rows) {
    QStringList texts;
    for (const auto& cell : row) {
      const auto* text = std::get_if<QString>(&cell);
      texts << (text ? *text : QString());
    }
    out.push_back(texts);
  }
  return out;
}

QByteArray file_bytes(const QString& path) {
  QFile f(path);
  // A missing file reads as <missing>, which matches no attachment.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The hook uses make_report_workbooks, the real exports. Of the two bills, only the one dated
// today reaches the bills workbook. The goods name holds a doubled quote, which the sheet must
// show as a single one.
TEST_F(MailReportTickTest, TheRegisteredReportSendsTheDaysWorkbooks) {
  const LocalSmtpRoute route;
  FakeSmtpServer server;
  const QDate today = QDate::currentDate();
  const QString day = today.toString("yyyy-MM-dd");
  auto c = database->connect();
  ASSERT_TRUE(c->run("insert into 商品 (名称,数量,提供商姓名,提供商电话) values "
                     "('王老吉''凉茶',5,'供应商','0571'),('雪碧',50,'供应商','0571')"))
      << c->last_error().toStdString();
  ASSERT_TRUE(c->run("insert into 账单 (流水,桌号,人次,现金消费,操作员,详细时间,时间,结算) values "
                     "('20260101083000','A1','2','88.00','收银员',?,?,'1'),"
                     "('20260101083001','A2','1','9.00','收银员','','2000-01-01','1')",
                     {day + " 07:00:00", day}))
      << c->last_error().toStdString();
  state().settings_row.邮件 = setting(server.port(), "secret", "是", "是", "是");
  // The tick is installed as the main window's hook and read back from there, as the program calls
  // it.
  main_window_hooks().schedule_mail_report = make_schedule_mail_report(make_report_workbooks, "127.0.0.1");
  const auto tick = main_window_hooks().schedule_mail_report;
  ASSERT_TRUE(tick);
  answers->expect_message(kMailSent);
  tick(QDateTime(today, QTime(8, 29, 59)));
  EXPECT_FALSE(mail_report_running());
  tick(QDateTime(today, QTime(8, 30, 0)));
  ASSERT_TRUE(serve_events_until([&] { return !answers->messages.empty(); }, 10000));
  answers->verify();
  // Removes the registration, so later tests start without the hook.
  clear_main_window_registrations();

  const auto sessions = smtp_sessions(server);
  ASSERT_EQ(sessions.size(), 2u);
  const ParsedMail mail = parse_mail(sessions[1].messages.at(0));
  ASSERT_EQ(mail.parts.size(), 3u);
  EXPECT_TRUE(QString::fromUtf8(mail.parts[0].body).endsWith(QStringLiteral("真真")));
  EXPECT_TRUE(mail.parts[1].file_name.endsWith(kLowStockAttachmentSuffix));
  EXPECT_TRUE(mail.parts[2].file_name.endsWith(kBillsAttachmentSuffix));
  // The attachments are the workbooks the exports left for the day.
  EXPECT_EQ(mail.parts[1].body, file_bytes(run_folder->file("kc/" + day + ".xls")));
  EXPECT_EQ(mail.parts[2].body, file_bytes(run_folder->file("zd/" + day + ".xls")));

  const std::vector<QStringList> low_stock = workbook_texts(mail.parts[1].body);
  ASSERT_EQ(low_stock.size(), 2u);
  EXPECT_EQ(low_stock[0], (QStringList{"名称", "数量", "提供商姓名", "提供商电话"}));
  EXPECT_EQ(low_stock[1], (QStringList{"王老吉'凉茶", "5", "供应商", "0571"}));
  const std::vector<QStringList> bills = workbook_texts(mail.parts[2].body);
  ASSERT_EQ(bills.size(), 2u) << "only today's bill";
  EXPECT_EQ(bills[0].value(0), "流水编号");
  EXPECT_EQ(bills[1].value(0), "20260101083000");
  // The eleventh column of the bill row holds the cash spend, 88.00.
  EXPECT_EQ(bills[1].value(10), "88.00");
}

}  // namespace

namespace {

class MailReportExportFailureTest : public ProgramTest {};

// The worker's exports fail in both ways the export pages show: the low-stock query fails (the
// program's box) and the bills template is gone (the system's box). Both messages reach the window
// thread before the mail's own outcome, and the mail still goes out with its flags 假.
TEST_F(MailReportExportFailureTest, FailedExportsShowTheirMessagesOnTheWindowThread) {
  const LocalSmtpRoute route;
  FakeSmtpServer server;
  auto c = database->connect();
  ASSERT_TRUE(c->run("drop table 商品"));
  // Removing the bills template makes the bills export fail to open.
  ASSERT_TRUE(QFile::remove(run_folder->file(kExportTemplateFolder + "/" + kBillsExportLayout.template_name)));
  state().settings_row.邮件 = setting(server.port(), "secret", "是", "是", "是");
  main_window_hooks().schedule_mail_report = make_schedule_mail_report(make_report_workbooks, "127.0.0.1");
  const QThread* window_thread = QThread::currentThread();
  QStringList seen_on;
  // The hook notes the thread each real box appears on; the one box must come on the window
  // thread, not the worker.
  set_message_box_hook([&](QMessageBox& box) {
    seen_on << (QThread::currentThread() == window_thread ? "window" : "worker");
    answers->boxes << box.windowTitle() + "|" + box.text();
    return QMessageBox::Ok;
  });
  // Messages are expected in order: the low-stock export's failure, then the mail's own outcome.
  answers->expect_message(kExportRowsFailed).expect_message(kMailSent);
  main_window_hooks().schedule_mail_report(QDateTime(QDate::currentDate(), QTime(8, 30, 0)));
  ASSERT_TRUE(serve_events_until([&] { return answers->messages.size() == 2; }, 10000));
  answers->verify();
  clear_main_window_registrations();
  EXPECT_EQ(answers->boxes, QStringList{kExportBoxTitle + "|" + kExportOpenFailed});
  EXPECT_EQ(seen_on, QStringList{"window"});

  const auto sessions = smtp_sessions(server);
  ASSERT_EQ(sessions.size(), 2u);
  const ParsedMail mail = parse_mail(sessions[1].messages.at(0));
  ASSERT_EQ(mail.parts.size(), 1u);
  // Both flags read 假 since neither workbook was made, and no attachment part follows the body.
  EXPECT_TRUE(QString::fromUtf8(mail.parts[0].body).endsWith(QStringLiteral("假假")));
}

// A worker that cannot reach the database for its workbooks says so in the system's box.
TEST(MailReportWorkbooks, NoConnectionIsTheOpenFailure) {
  // Without a connection no file is made, and a single failure is returned for both workbooks,
  // marked for the system's box.
  const MailAttachmentFiles files = make_report_workbooks(nullptr, true, true);
  EXPECT_TRUE(files.low_stock_path.isEmpty());
  EXPECT_TRUE(files.bills_path.isEmpty());
  ASSERT_EQ(files.failures.size(), 1u);
  EXPECT_EQ(files.failures[0].message, kExportOpenFailed);
  EXPECT_TRUE(files.failures[0].system_box);
}

}  // namespace
