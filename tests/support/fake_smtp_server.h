#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

// A self-signed certificate (its own CA) for one host name, made afresh, PEM texts.
struct TestCertificate {
  QByteArray certificate_pem;
  QByteArray private_key_pem;
};
TestCertificate make_test_certificate(const QByteArray& host_name);

// The certificate a server has unless told otherwise: one per test program, for "smtp.example.com".
const TestCertificate& default_test_certificate();
// That certificate as a PEM file for clients to trust (the account's ca_file, LocalSmtpRoute).
QString default_test_ca_file();

// An SMTP server on 127.0.0.1 for tests: EHLO, STARTTLS, AUTH PLAIN and LOGIN, MAIL, RCPT, DATA,
// NOOP, RSET and QUIT, one session at a time, on a thread of its own. It records what each
// session did.
class FakeSmtpServer {
 public:
  enum class Tls { None, StartTls, Implicit };
  struct Options {
    QByteArray user = "shop@example.com";
    QByteArray password = "secret";
    QByteArray auth_mechanisms = "PLAIN LOGIN";  // empty: no AUTH offered at all
    bool stall = false;                          // accept, then never answer
    bool refuse_recipients = false;              // RCPT answered 550
    // STARTTLS by default, as the client sends a login over TLS only.
    Tls tls = Tls::StartTls;
    TestCertificate certificate = default_test_certificate();  // needed with TLS
  };

  struct Session {
    std::vector<QByteArray> lines;  // every line the client sent
    QByteArray auth_mechanism;      // the one the client used, empty when none
    QByteArray auth_user;
    bool authenticated = false;
    QByteArray mail_from;
    std::vector<QByteArray> recipients;
    std::vector<QByteArray> messages;  // DATA contents, dots unstuffed, without the final "."
    bool quit = false;
    bool tls = false;  // a TLS handshake completed
    bool sent(const QByteArray& command) const;  // some line starts with command
  };

  FakeSmtpServer() : FakeSmtpServer(Options{}) {}
  explicit FakeSmtpServer(Options options);
  ~FakeSmtpServer();
  FakeSmtpServer(const FakeSmtpServer&) = delete;
  FakeSmtpServer& operator=(const FakeSmtpServer&) = delete;

  int port() const { return port_; }
  // The sessions so far, the running one included.
  std::vector<Session> sessions() const;
  // Waits until count sessions have ended; false on time-out.
  bool wait_for_ended_sessions(size_t count, int timeout_ms) const;

 private:
  void serve();
  void run_session(int fd);

  Options options_;
  SSL_CTX* tls_context_ = nullptr;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Session> sessions_;
  size_t ended_ = 0;
  std::thread thread_;
};

// A received mail taken apart: headers unfolded, encoded words decoded, parts decoded.
struct ParsedMailPart {
  QMap<QByteArray, QByteArray> headers;  // lower-case names, raw values
  QString file_name;                     // decoded from filename* or filename; empty for none
  QByteArray body;                       // after its transfer encoding is undone
};

struct ParsedMail {
  QMap<QByteArray, QByteArray> headers;  // lower-case names, raw values
  QString subject;                       // decoded
  std::vector<ParsedMailPart> parts;     // the parts of a multipart mail, else the one body
};

ParsedMail parse_mail(const QByteArray& message);
// RFC 2047 encoded words decoded (UTF-8, base64 or Q).
QString decode_header_words(const QByteArray& value);
