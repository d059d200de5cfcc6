/*
 * Tests smtp_send and smtp_check_login against FakeSmtpServer on the loopback address. The server
 * records each session's command lines, login, recipients, TLS use and raw messages. After
 * wait_for_ended_sessions a test reads those sessions and parses messages with parse_mail. Success
 * is an empty QString and failure is a non-empty text in the shop's words. The tests cover the
 * mail's content, refusals made before connecting, login failures and time-outs, TLS and
 * certificate checks, and encoded header words.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include "fake_smtp_server.h"
#include "smtp_client.h"
#include "test_helpers.h"

namespace {

SmtpAccount account_for(const FakeSmtpServer& server, const QString& password = QStringLiteral("secret")) {
  SmtpAccount a;
  a.host = QStringLiteral("smtp.example.com");
  a.port = server.port();
  a.user = QStringLiteral("shop@example.com");
  a.password = password;
  a.timeout_ms = 5000;
  a.connect_address = QStringLiteral("127.0.0.1");
  a.ca_file = default_test_ca_file();
  return a;
}

// A port on 127.0.0.1 that nothing listens on.
int closed_port() {
  // Binding with port 0 (sin_port is zeroed by the {} initializer) lets the system choose a free
  // port. getsockname reads the chosen port back, and closing the socket leaves that port with no
  // listener.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

QByteArray binary_bytes(int size) {
  QByteArray bytes(size, '\0');
  // A fixed, non-repeating-looking pattern: i=1 gives 131, and i=7 gives (917+1)&0xff = 150.
  // Mismatched bytes after encoding and decoding therefore show up.
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return bytes;
}

SmtpMail plain_mail(const QString& subject = {}) {
  SmtpMail mail;
  mail.from = QStringLiteral("shop@example.com");
  mail.to = QStringLiteral("boss@example.org");
  mail.subject = subject;
  return mail;
}

SmtpMail report_like_mail() {
  SmtpMail mail = plain_mail();
  mail.cc = QStringLiteral("shop@example.com");
  // The subject is long and non-ASCII, so it must be split into several encoded words.
  mail.subject = QStringLiteral("每日报表：火锅店 2026年12月12日，库存与账单（请查收）这是一个很长的主题用来检验分段编码");
  // The body has a line that starts with '.', which SMTP transfer must dot-stuff and the receiver
  // must restore.
  mail.body = QStringLiteral("2026年12月12日23时59分58秒：您好这是最新的消息请查收\r\n.开头的一行\r\n真假");
  // 300000 bytes of attachment span many encoded lines.
  mail.attachments.push_back({QStringLiteral("2026年12月12日23时59分58秒库存报警附件.xls"), binary_bytes(300000)});
  // The explicit length 7 keeps the two embedded '\0' bytes; the const char* constructor alone
  // would stop at the first one.
  mail.attachments.push_back({QStringLiteral("2026年12月12日23时59分58秒账单附件.xls"), QByteArray("\xD0\xCF\x11\xE0\0\0x", 7)});
  return mail;
}

class SmtpSendByMechanism : public ::testing::TestWithParam<const char*> {};

TEST_P(SmtpSendByMechanism, DeliversHeadersBodyAndAttachmentsAfterLogin) {
  FakeSmtpServer::Options options;
  // The fake server offers only the mechanism under test, so a pass shows the client can log in
  // with each one.
  options.auth_mechanisms = GetParam();
  FakeSmtpServer server(options);
  const SmtpMail mail = report_like_mail();

  ASSERT_EQ(smtp_send(account_for(server), mail), QString());
  ASSERT_TRUE(server.wait_for_ended_sessions(1, 5000));

  const FakeSmtpServer::Session session = server.sessions().at(0);
  EXPECT_EQ(session.auth_mechanism, QByteArray(GetParam()));
  EXPECT_TRUE(session.authenticated);
  EXPECT_EQ(session.auth_user, "shop@example.com");
  EXPECT_EQ(session.mail_from, "shop@example.com");
  // The Cc address is also a recipient, listed after the To address.
  EXPECT_EQ(session.recipients, (std::vector<QByteArray>{"boss@example.org", "shop@example.com"}));
  EXPECT_TRUE(session.quit);
  ASSERT_EQ(session.messages.size(), 1u);

  const ParsedMail got = parse_mail(session.messages[0]);
  EXPECT_EQ(got.headers.value("from"), "<shop@example.com>");
  EXPECT_EQ(got.headers.value("to"), "<boss@example.org>");
  EXPECT_EQ(got.headers.value("cc"), "<shop@example.com>");
  EXPECT_EQ(got.headers.value("reply-to"), "<shop@example.com>");
  EXPECT_FALSE(got.headers.contains("bcc"));
  EXPECT_TRUE(got.headers.contains("date"));
  EXPECT_EQ(got.headers.value("mime-version"), "1.0");
  EXPECT_EQ(got.subject, mail.subject);
  // Every byte of the raw Subject header is ASCII, yet got.subject decodes back to the original
  // text.
  for (char c : got.headers.value("subject")) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "raw byte in Subject";

  // Text body first, then the attachments in the order they were added.
  ASSERT_EQ(got.parts.size(), 3u);
  EXPECT_TRUE(got.parts[0].headers.value("content-type").startsWith("text/plain; charset=UTF-8"));
  EXPECT_EQ(QString::fromUtf8(got.parts[0].body), mail.body);
  for (int i = 0; i < 2; ++i) {
    const ParsedMailPart& part = got.parts[i + 1];
    EXPECT_EQ(part.file_name, mail.attachments[i].file_name);
    EXPECT_EQ(part.body, mail.attachments[i].bytes);
    EXPECT_TRUE(part.headers.value("content-type").startsWith("application/vnd.ms-excel"));
    // The Chinese file names must be carried encoded, not as raw bytes in Content-Disposition.
    for (char c : part.headers.value("content-disposition")) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  }
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, SmtpSendByMechanism, ::testing::Values("PLAIN", "LOGIN"));

// Without Cc or attachments there is one recipient, and the ASCII subject is passed through as is.
TEST(SmtpSend, MailWithoutAttachmentsAndCopyIsOneTextPart) {
  FakeSmtpServer server;
  SmtpMail mail = plain_mail(QStringLiteral("plain subject"));
  mail.body = QStringLiteral("只有正文");
  ASSERT_EQ(smtp_send(account_for(server), mail), QString());
  ASSERT_TRUE(server.wait_for_ended_sessions(1, 5000));
  const FakeSmtpServer::Session session = server.sessions().at(0);
  EXPECT_EQ(session.recipients, std::vector<QByteArray>{"boss@example.org"});
  const ParsedMail got = parse_mail(session.messages.at(0));
  EXPECT_EQ(got.headers.value("subject"), "plain subject");
  EXPECT_FALSE(got.headers.contains("cc"));
  ASSERT_EQ(got.parts.size(), 1u);
  EXPECT_EQ(QString::fromUtf8(got.parts[0].body), mail.body);
}

TEST(SmtpSend, LineBreaksInTheSubjectCannotAddHeaders) {
  FakeSmtpServer server;
  // The CR LF inside the subject must not start a new header or add a recipient; the whole text
  // comes back as the subject.
  const SmtpMail mail = plain_mail(QStringLiteral("报表\r\nBcc: thief@example.net"));
  ASSERT_EQ(smtp_send(account_for(server), mail), QString());
  ASSERT_TRUE(server.wait_for_ended_sessions(1, 5000));
  const FakeSmtpServer::Session session = server.sessions().at(0);
  EXPECT_EQ(session.recipients, std::vector<QByteArray>{"boss@example.org"});
  const ParsedMail got = parse_mail(session.messages.at(0));
  EXPECT_FALSE(got.headers.contains("bcc"));
  EXPECT_EQ(got.subject, mail.subject);
}

TEST(SmtpSend, RefusedBeforeAnyConnection) {
  FakeSmtpServer server;
  struct Case {
    const char* what;
    SmtpAccount account;
    SmtpMail mail;
  };
  const SmtpMail good = plain_mail();
  std::vector<Case> cases;
  SmtpAccount bad_host = account_for(server);
  bad_host.host = QStringLiteral("example.com/evil?x");
  cases.push_back({"host with URL characters", bad_host, good});
  SmtpAccount bad_port = account_for(server);
  bad_port.port = 0;
  cases.push_back({"port 0", bad_port, good});
  SmtpMail bad_to = good;
  bad_to.to = QStringLiteral("boss@example.org>\r\nRCPT TO:<thief@example.net");
  cases.push_back({"recipient with a line break", account_for(server), bad_to});
  SmtpMail bad_from = good;
  bad_from.from = QString();
  cases.push_back({"no sender", account_for(server), bad_from});
  for (const Case& c : cases) {
    EXPECT_NE(smtp_send(c.account, c.mail), QString()) << c.what;
  }
  EXPECT_NE(smtp_check_login(bad_host), QString());
  EXPECT_TRUE(server.sessions().empty());
}

TEST(SmtpLogin, RightPasswordLogsInWithoutSending) {
  FakeSmtpServer server;
  EXPECT_EQ(smtp_check_login(account_for(server)), QString());
  ASSERT_TRUE(server.wait_for_ended_sessions(1, 5000));
  const FakeSmtpServer::Session session = server.sessions().at(0);
  EXPECT_TRUE(session.authenticated);
  // NOOP proves the session went past login, while no MAIL or DATA means nothing was sent.
  EXPECT_TRUE(session.sent("NOOP"));
  EXPECT_FALSE(session.sent("MAIL"));
  EXPECT_FALSE(session.sent("DATA"));
  EXPECT_TRUE(session.quit);
}

TEST(SmtpLogin, FailuresComeBackAsTexts) {
  FakeSmtpServer server;
  FakeSmtpServer::Options no_auth_options;
  no_auth_options.auth_mechanisms.clear();
  FakeSmtpServer no_auth(no_auth_options);
  SmtpAccount unreachable = account_for(server);
  unreachable.port = closed_port();

  SmtpAccount unknown = account_for(server);
  unknown.host = kUnresolvableHost;
  // Clearing connect_address makes the client resolve the host name itself, which fails here.
  unknown.connect_address.clear();

  // The cause in the shop's words first; the server's own reply after it, the library's English never.
  const QString wrong = smtp_check_login(account_for(server, QStringLiteral("wrong")));
  // The 535 reply code follows the shop's own wording.
  EXPECT_TRUE(wrong.startsWith(QStringLiteral("邮件服务器拒绝登录（服务器：535"))) << wrong.toStdString();
  EXPECT_EQ(smtp_check_login(unreachable), QStringLiteral("邮件服务器无法连接"));
  EXPECT_EQ(smtp_check_login(unknown), QStringLiteral("找不到邮件服务器的名字"));

  // A server that offers no login must not pass for one that accepted ours.
  const QString skipped = smtp_check_login(account_for(no_auth));
  EXPECT_TRUE(skipped.contains(QStringLiteral("AUTH"))) << skipped.toStdString();

  const SmtpMail mail = plain_mail();
  EXPECT_NE(smtp_send(account_for(server, QStringLiteral("wrong")), mail), QString());
  EXPECT_NE(smtp_send(unreachable, mail), QString());
  EXPECT_NE(smtp_send(account_for(no_auth), mail), QString());
  // Exactly two sessions reach this server: the wrong-password check and the wrong-password send.
  // The unreachable account goes to a closed port, and the no-auth attempts go to the other
  // server.
  ASSERT_TRUE(server.wait_for_ended_sessions(2, 5000));
  for (const auto& session : server.sessions()) EXPECT_TRUE(session.messages.empty());
}

TEST(SmtpLogin, StalledServerEndsWithinTheTimeOut) {
  FakeSmtpServer::Options options;
  options.stall = true;
  FakeSmtpServer server(options);
  SmtpAccount account = account_for(server);
  account.timeout_ms = 1000;
  const SmtpMail mail = plain_mail();

  // Pass 0 checks the login and pass 1 sends. With a 1000 ms time-out each must return within 3000
  // ms.
  for (int send = 0; send < 2; ++send) {
    QElapsedTimer timer;
    timer.start();
    const QString error = send ? smtp_send(account, mail) : smtp_check_login(account);
    EXPECT_TRUE(error.startsWith(QStringLiteral("邮件服务器在规定时间内没有回应"))) << error.toStdString();
    EXPECT_LT(timer.elapsed(), 3000);
  }
}

// A server without STARTTLS, or someone stripping it on the way: the password stays home. Without
// a login nothing secret is at stake, and such a server is still used.
TEST(SmtpTls, NoLoginWithoutEncryption) {
  FakeSmtpServer::Options options;
  options.tls = FakeSmtpServer::Tls::None;
  FakeSmtpServer server(options);
  const QString login = smtp_check_login(account_for(server));
  const QString send = smtp_send(account_for(server), plain_mail());
  for (const QString& error : {login, send})
    EXPECT_TRUE(error.startsWith(QStringLiteral("邮件服务器不支持加密连接（STARTTLS），为保护密码没有登录")))
        << error.toStdString();
  ASSERT_TRUE(server.wait_for_ended_sessions(2, 5000));
  for (const auto& session : server.sessions()) {
    EXPECT_TRUE(session.sent("EHLO"));
    EXPECT_FALSE(session.sent("AUTH"));
    EXPECT_FALSE(session.authenticated);
    EXPECT_FALSE(session.sent("MAIL"));
    EXPECT_TRUE(session.messages.empty());
  }

  // Without user and password the client sends over the unencrypted connection, as the third
  // session (index 2) shows.
  SmtpAccount anonymous = account_for(server);
  anonymous.user.clear();
  anonymous.password.clear();
  ASSERT_EQ(smtp_send(anonymous, plain_mail()), QString());
  ASSERT_TRUE(server.wait_for_ended_sessions(3, 5000));
  EXPECT_FALSE(server.sessions().at(2).tls);
  EXPECT_EQ(server.sessions().at(2).messages.size(), 1u);
}

TEST(SmtpHeaderText, EncodedWordsStayShortAndDecodeBack) {
  // Plain ASCII is left unchanged.
  EXPECT_EQ(encode_header_text(QStringLiteral("Daily report")), "Daily report");
  // The second text looks like an encoded word itself, so it must be encoded to survive decoding.
  // The third, 40 CJK characters plus "x€", needs several words.
  const QString texts[] = {QStringLiteral("每日报表"), QStringLiteral("=?not a word?="),
                           QString(40, QChar(0x5E93)) + QStringLiteral("x€")};
  for (const QString& text : texts) {
    const QByteArray encoded = encode_header_text(text);
    EXPECT_EQ(decode_header_words(encoded), text);
    // 75 characters is the encoded-word length limit of MIME header encoding.
    for (const QByteArray& word : encoded.split(' ')) EXPECT_LE(word.size(), 75) << word.constData();
  }
}

}  // namespace

namespace {

// A certificate made for the test, its PEM in a file that the client trusts.
struct TrustedCertificate {
  explicit TrustedCertificate(const QByteArray& host) : certificate(make_test_certificate(host)) {
    file.open();
    file.write(certificate.certificate_pem);
    // Flushing makes the PEM readable by file name while the temporary file stays open.
    file.flush();
  }
  TestCertificate certificate;
  QTemporaryFile file;
};

qsizetype line_index(const FakeSmtpServer::Session& session, const QByteArray& command) {
  // Returns the index of the first line whose upper-cased text starts with the command, or -1 if
  // no line does.
  for (size_t i = 0; i < session.lines.size(); ++i)
    if (session.lines[i].toUpper().startsWith(command)) return static_cast<qsizetype>(i);
  return -1;
}

TEST(SmtpTls, StartTlsAndImplicitTlsWithACheckedCertificate) {
  const TrustedCertificate trusted("smtp.example.com");
  for (FakeSmtpServer::Tls mode : {FakeSmtpServer::Tls::StartTls, FakeSmtpServer::Tls::Implicit}) {
    FakeSmtpServer::Options options;
    options.tls = mode;
    options.certificate = trusted.certificate;
    FakeSmtpServer server(options);
    SmtpAccount account = account_for(server);
    account.ca_file = trusted.file.fileName();
    // For implicit TLS the client is sent to the server's port as its TLS port.
    if (mode == FakeSmtpServer::Tls::Implicit) account.implicit_tls_port = server.port();

    ASSERT_EQ(smtp_send(account, report_like_mail()), QString());
    ASSERT_TRUE(server.wait_for_ended_sessions(1, 5000));
    const FakeSmtpServer::Session session = server.sessions().at(0);
    EXPECT_TRUE(session.tls);
    EXPECT_TRUE(session.authenticated);
    if (mode == FakeSmtpServer::Tls::StartTls) {
      // STARTTLS must come before AUTH, so the password only travels encrypted.
      EXPECT_LT(line_index(session, "STARTTLS"), line_index(session, "AUTH"));
    }
    ASSERT_EQ(session.messages.size(), 1u);
    EXPECT_EQ(parse_mail(session.messages[0]).parts.at(1).body, report_like_mail().attachments[0].bytes);
  }
}

TEST(SmtpTls, UntrustedOrMisnamedCertificateSendsNoPassword) {
  const TrustedCertificate right_name("smtp.example.com");
  const TrustedCertificate wrong_name("mail.other.net");
  struct Case {
    const char* what;
    const TrustedCertificate& served;
    QString trusted_file;
  };
  // The first case gives the client no file holding the test certificate. The second trusts a
  // certificate made for another host name than the account's host.
  const std::vector<Case> cases = {
      {"not trusted", right_name, QString()},
      {"made for another host", wrong_name, wrong_name.file.fileName()},
  };
  for (const Case& c : cases) {
    for (FakeSmtpServer::Tls mode : {FakeSmtpServer::Tls::StartTls, FakeSmtpServer::Tls::Implicit}) {
      FakeSmtpServer::Options options;
      options.tls = mode;
      options.certificate = c.served.certificate;
      FakeSmtpServer server(options);
      SmtpAccount account = account_for(server);
      account.ca_file = c.trusted_file;
      if (mode == FakeSmtpServer::Tls::Implicit) account.implicit_tls_port = server.port();
      const QString error = smtp_check_login(account);
      EXPECT_TRUE(error.startsWith(QStringLiteral("与邮件服务器的加密连接失败"))) << c.what << ": " << error.toStdString();
      ASSERT_TRUE(server.wait_for_ended_sessions(1, 5000));
      // On either certificate failure the client stops before AUTH, so no password is sent.
      EXPECT_FALSE(server.sessions().at(0).sent("AUTH")) << c.what;
    }
  }
}

}  // namespace
