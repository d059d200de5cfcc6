/*
 * Runs a loopback SMTP server for tests and holds the helpers that check what it received. The
 * constructor binds a kernel-chosen port, loads the TLS certificate and starts one thread in
 * serve(). That thread accepts one connection at a time, appends a Session, and passes the socket
 * to run_session(). run_session() reads CRLF lines through a Channel and answers them, writing
 * each fact into sessions_.back() under mutex_; ended_ and changed_ let tests wait for sessions to
 * finish. parse_mail and decode_header_words take stored messages apart, and make_test_certificate
 * builds the self-signed certificate the server presents and clients trust.
 */
#include "fake_smtp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <stdexcept>

namespace {

// One client connection, plain or after a TLS handshake, read line by line; reading gives up
// when the client closes or the server stops.
class Channel {
 public:
  // stop is a reference to the server's own flag, so every blocking read in fill() notices
  // shutdown within one 50 ms poll.
  Channel(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}
  ~Channel() {
    // Sends a TLS close_notify before the object goes; serve() closes the descriptor itself
    // afterwards.
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
  }

  // Bytes already buffered in plain text are dropped, so nothing the client pipelined after
  // STARTTLS is read as part of the TLS session. On a failed handshake ssl_ stays set and the
  // destructor frees it.
  bool start_tls(SSL_CTX* context) {
    ssl_ = SSL_new(context);
    if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1) return false;
    buffer_.clear();
    return SSL_accept(ssl_) == 1;
  }

  // A line ends only at CRLF, and the CRLF is stripped. If the client closes after a partial line,
  // that partial line is never returned.
  bool read_line(QByteArray& line) {
    for (;;) {
      const qsizetype end = buffer_.indexOf("\r\n");
      if (end >= 0) {
        line = buffer_.left(end);
        buffer_.remove(0, end + 2);
        return true;
      }
      if (!fill()) return false;
    }
  }

  // Waits for the client to hang up (or the server to stop), reading and dropping what comes.
  void drain() {
    while (fill()) buffer_.clear();
  }

  void send_line(const QByteArray& line) {
    const QByteArray out = line + "\r\n";
    qsizetype done = 0;
    while (done < out.size()) {
      const auto left = static_cast<size_t>(out.size() - done);
      const ssize_t n = ssl_ ? SSL_write(ssl_, out.constData() + done, static_cast<int>(left))
                             : send(fd_, out.constData() + done, left, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += n;
    }
  }

 private:
  // Appends one chunk and returns true, or returns false on close, error or stop. The poll is
  // skipped while OpenSSL holds decrypted bytes, because the socket may show nothing readable even
  // though a record is already buffered.
  bool fill() {
    while (!stop_) {
      if (!ssl_ || SSL_pending(ssl_) == 0) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, 50);
        if (ready < 0) return false;
        if (ready == 0) continue;
      }
      char chunk[4096];
      const ssize_t n = ssl_ ? SSL_read(ssl_, chunk, sizeof chunk) : recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer_.append(chunk, n);
      return true;
    }
    return false;
  }

  int fd_;
  SSL* ssl_ = nullptr;
  const std::atomic<bool>& stop_;
  QByteArray buffer_;
};

QByteArray angle_content(const QByteArray& argument) {
  const qsizetype open = argument.indexOf('<');
  const qsizetype close = argument.indexOf('>', open + 1);
  if (open < 0 || close < 0) return argument.trimmed();
  return argument.mid(open + 1, close - open - 1);
}

}  // namespace

// The match is a case-insensitive prefix, so sent("auth") is true for a line "AUTH PLAIN ...".
bool FakeSmtpServer::Session::sent(const QByteArray& command) const {
  for (const QByteArray& line : lines)
    if (line.toUpper().startsWith(command.toUpper())) return true;
  return false;
}

// Port 0 lets the kernel choose a free port, and getsockname reads that port back into port_.
FakeSmtpServer::FakeSmtpServer(Options options) : options_(std::move(options)) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listen_fd_, 8) != 0 || getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("fake SMTP server: cannot listen on 127.0.0.1");
  port_ = ntohs(address.sin_port);
  // The PEM texts are parsed from memory. The context keeps its own references, so the local
  // certificate, key and BIOs are freed right after.
  if (options_.tls != Tls::None) {
    tls_context_ = SSL_CTX_new(TLS_server_method());
    BIO* cert_bio = BIO_new_mem_buf(options_.certificate.certificate_pem.constData(),
                                    static_cast<int>(options_.certificate.certificate_pem.size()));
    BIO* key_bio = BIO_new_mem_buf(options_.certificate.private_key_pem.constData(),
                                   static_cast<int>(options_.certificate.private_key_pem.size()));
    X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
    const bool ok = tls_context_ && cert && key && SSL_CTX_use_certificate(tls_context_, cert) == 1 &&
                    SSL_CTX_use_PrivateKey(tls_context_, key) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(cert_bio);
    BIO_free(key_bio);
    if (!ok) throw std::runtime_error("fake SMTP server: unusable test certificate");
  }
  // The thread starts last, so serve() sees the socket and TLS context already set.
  thread_ = std::thread([this] { serve(); });
}

// The flag ends both the accept loop and any blocked read within about 50 ms. The join has to come
// before the socket and context are released, because the thread still uses them until then.
FakeSmtpServer::~FakeSmtpServer() {
  stop_ = true;
  thread_.join();
  close(listen_fd_);
  SSL_CTX_free(tls_context_);
}

// Returns a copy, so a test can inspect it while the server thread goes on recording.
std::vector<FakeSmtpServer::Session> FakeSmtpServer::sessions() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return sessions_;
}

// Returns the predicate's final value, so a count reached exactly at the time-out still gives
// true.
bool FakeSmtpServer::wait_for_ended_sessions(size_t count, int timeout_ms) const {
  std::unique_lock<std::mutex> hold(mutex_);
  return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] { return ended_ >= count; });
}

// The mask applies to this thread only. SSL_write writes to the socket without MSG_NOSIGNAL, so a
// peer that has gone away would otherwise raise SIGPIPE.
void FakeSmtpServer::serve() {
  // A client that drops a TLS session mid-write must not end the test program.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (poll(&p, 1, 50) != 1) continue;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      // The entry is pushed before run_session, so record() can always use back(), and sessions()
      // shows the running session too.
      sessions_.emplace_back();
    }
    // Sessions run one at a time: a second client waits in the listen backlog until this call
    // returns.
    run_session(fd);
    close(fd);
    std::lock_guard<std::mutex> hold(mutex_);
    // The count goes up only after the socket is closed, so a waiter released by it sees the
    // connection already ended.
    ++ended_;
    changed_.notify_all();
  }
}

void FakeSmtpServer::run_session(int fd) {
  Channel channel(fd, stop_);
  auto record = [this](auto change) {
    std::lock_guard<std::mutex> hold(mutex_);
    change(sessions_.back());
  };
  // A stalled server sends no greeting and only reads until the client hangs up or the server
  // stops.
  if (options_.stall) {
    channel.drain();
    return;
  }
  auto start_tls = [&] {
    const bool ok = channel.start_tls(tls_context_);
    record([&](Session& s) { s.tls = ok; });
    return ok;
  };
  // With implicit TLS the handshake comes before the greeting. If it fails, the session ends with
  // tls left false.
  if (options_.tls == Tls::Implicit && !start_tls()) return;
  auto check_login = [&](const QByteArray& mechanism, const QByteArray& user, const QByteArray& password) {
    const bool ok = user == options_.user && password == options_.password;
    record([&](Session& s) {
      s.auth_mechanism = mechanism;
      s.auth_user = user;
      s.authenticated = ok;
    });
    channel.send_line(ok ? "235 2.7.0 Authentication successful" : "535 5.7.8 Authentication credentials invalid");
  };
  auto read_client = [&](QByteArray& line) {
    if (!channel.read_line(line)) return false;
    record([&](Session& s) { s.lines.push_back(line); });
    return true;
  };

  channel.send_line("220 fake.smtp.test ESMTP ready");
  QByteArray line;
  while (read_client(line)) {
    const qsizetype space = line.indexOf(' ');
    const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
    const QByteArray argument = space < 0 ? QByteArray() : line.mid(space + 1);
    if (verb == "EHLO" || verb == "HELO") {
      bool secured = false;
      // The flag is read under the lock because it is stored in the shared Session. Once TLS is
      // up, EHLO stops offering STARTTLS.
      record([&](Session& s) { secured = s.tls; });
      QByteArrayList extensions{"fake.smtp.test"};
      if (options_.tls == Tls::StartTls && !secured) extensions << "STARTTLS";
      if (!options_.auth_mechanisms.isEmpty()) extensions << "AUTH " + options_.auth_mechanisms;
      // Every line but the last starts "250-" and the last starts "250 ". Example, StartTls
      // without TLS yet: "250-fake.smtp.test", "250-STARTTLS", "250 AUTH PLAIN LOGIN".
      for (qsizetype i = 0; i < extensions.size(); ++i)
        channel.send_line((i + 1 < extensions.size() ? "250-" : "250 ") + extensions[i]);
    } else if (verb == "STARTTLS" && options_.tls == Tls::StartTls) {
      channel.send_line("220 2.0.0 Ready to start TLS");
      if (!start_tls()) return;
    } else if (verb == "AUTH") {
      // The optional second word is the initial response that a client may send on the AUTH line
      // itself.
      const QList<QByteArray> words = argument.split(' ');
      const QByteArray mechanism = words.value(0).toUpper();
      QByteArray initial = words.value(1);
      if (mechanism == "PLAIN") {
        if (initial.isEmpty()) {
          channel.send_line("334 ");
          if (!read_client(initial)) return;
        }
        // PLAIN decodes to fields separated by NUL bytes, and fields 1 and 2 are taken as user and
        // password. value() gives an empty field when one is absent.
        const QList<QByteArray> fields = QByteArray::fromBase64(initial).split('\0');
        check_login(mechanism, fields.value(1), fields.value(2));
      } else if (mechanism == "LOGIN") {
        if (initial.isEmpty()) {
          // LOGIN asks for the user name only when no initial response came, then always asks for
          // the password. Both answers are base64-decoded before the comparison.
          channel.send_line("334 VXNlcm5hbWU6");
          if (!read_client(initial)) return;
        }
        QByteArray password;
        channel.send_line("334 UGFzc3dvcmQ6");
        if (!read_client(password)) return;
        check_login(mechanism, QByteArray::fromBase64(initial), QByteArray::fromBase64(password));
      } else {
        channel.send_line("504 5.5.4 Unrecognized authentication type");
      }
    } else if (verb == "MAIL") {
      // A new MAIL clears the recipient list but keeps the messages stored earlier in the session.
      record([&](Session& s) {
        s.mail_from = angle_content(argument);
        s.recipients.clear();
      });
      channel.send_line("250 2.1.0 Ok");
    } else if (verb == "RCPT") {
      // The refused RCPT line is still kept in lines, but the recipient is not added.
      if (options_.refuse_recipients) {
        channel.send_line("550 5.1.1 Recipient address rejected");
        continue;
      }
      record([&](Session& s) { s.recipients.push_back(angle_content(argument)); });
      channel.send_line("250 2.1.5 Ok");
    } else if (verb == "DATA") {
      channel.send_line("354 End data with <CR><LF>.<CR><LF>");
      QByteArray message;
      QByteArray data_line;
      bool complete = false;
      // DATA lines are read directly from the channel, so they are not kept in lines. Each has one
      // leading dot removed, so "..x" is stored as ".x", and each is rejoined with CRLF.
      while (channel.read_line(data_line)) {
        if (data_line == ".") {
          complete = true;
          break;
        }
        if (data_line.startsWith('.')) data_line.remove(0, 1);
        message += data_line + "\r\n";
      }
      // A client that closes before the lone "." leaves no message behind.
      if (!complete) return;
      record([&](Session& s) { s.messages.push_back(message); });
      channel.send_line("250 2.0.0 Ok: queued");
    } else if (verb == "NOOP" || verb == "RSET") {
      channel.send_line("250 2.0.0 Ok");
    } else if (verb == "QUIT") {
      record([](Session& s) { s.quit = true; });
      channel.send_line("221 2.0.0 Bye");
      return;
    } else {
      channel.send_line("502 5.5.2 Command not recognized");
    }
  }
}

// The bytes are widened as Latin-1, so toLatin1() gives the same bytes back. The charset name is
// ignored and the joined bytes are read as UTF-8. Whitespace between two adjacent encoded words is
// dropped. Example: "=?UTF-8?Q?caf=C3=A9_x?=" turns '_' into a space and =C3=A9 into two bytes,
// giving "café x".
QString decode_header_words(const QByteArray& value) {
  static const QRegularExpression word(QStringLiteral("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="));
  const QString text = QString::fromLatin1(value);
  QByteArray out;
  qsizetype at = 0;
  bool last_was_word = false;
  auto it = word.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const QString between = text.mid(at, m.capturedStart() - at);
    if (!(last_was_word && between.trimmed().isEmpty())) out += between.toLatin1();
    const QByteArray payload = m.captured(3).toLatin1();
    if (m.captured(2).toUpper() == QStringLiteral("B")) {
      out += QByteArray::fromBase64(payload);
    } else {
      QByteArray q = payload;
      q.replace('_', ' ');
      out += QByteArray::fromPercentEncoding(q, '=');
    }
    at = m.capturedEnd();
    last_was_word = true;
  }
  out += text.mid(at).toLatin1();
  return QString::fromUtf8(out);
}

namespace {

// Splits a header block into lower-case names and unfolded values.
QMap<QByteArray, QByteArray> parse_headers(const QByteArray& block) {
  // A folded line is joined to the previous header with one space. A repeated header name keeps
  // only its last value, and lines without a colon are skipped.
  QMap<QByteArray, QByteArray> headers;
  QByteArray name;
  for (const QByteArray& line : block.split('\n')) {
    const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
    if (l.isEmpty()) continue;
    if ((l.startsWith(' ') || l.startsWith('\t')) && !name.isEmpty()) {
      headers[name] += " " + l.trimmed();
      continue;
    }
    const qsizetype colon = l.indexOf(':');
    if (colon < 0) continue;
    name = l.left(colon).trimmed().toLower();
    headers[name] = l.mid(colon + 1).trimmed();
  }
  return headers;
}

// The value of one parameter (name=value or name="value") of a header value.
QByteArray header_parameter(const QByteArray& value, const QByteArray& name) {
  // The name is matched as "name=", ignoring case, so asking for "filename" does not match a
  // "filename*=" parameter.
  for (const QByteArray& piece : value.split(';')) {
    const QByteArray p = piece.trimmed();
    if (p.toLower().startsWith(name.toLower() + "=")) {
      QByteArray v = p.mid(name.size() + 1).trimmed();
      if (v.startsWith('"') && v.endsWith('"') && v.size() >= 2) v = v.mid(1, v.size() - 2);
      return v;
    }
  }
  return {};
}

ParsedMailPart parse_part(const QByteArray& raw) {
  ParsedMailPart part;
  // With no blank line, the whole text is taken as headers and the body is empty.
  qsizetype split = raw.indexOf("\r\n\r\n");
  const QByteArray head = split < 0 ? raw : raw.left(split);
  QByteArray body = split < 0 ? QByteArray() : raw.mid(split + 4);
  part.headers = parse_headers(head);
  const QByteArray encoding = part.headers.value("content-transfer-encoding").toLower();
  if (encoding == "base64") {
    // Line breaks are removed before base64 decoding. Every other transfer encoding is left as
    // received.
    body.replace("\r\n", "");
    part.body = QByteArray::fromBase64(body);
  } else {
    part.body = body;
  }
  const QByteArray disposition = part.headers.value("content-disposition");
  const QByteArray extended = header_parameter(disposition, "filename*");
  if (!extended.isEmpty()) {
    // The extended form is charset''percent-encoded text. The charset is skipped and the rest is
    // read as UTF-8.
    const qsizetype quote = extended.indexOf("''");
    part.file_name = QString::fromUtf8(QByteArray::fromPercentEncoding(extended.mid(quote + 2)));
  } else if (QByteArray plain = header_parameter(disposition, "filename"); !plain.isEmpty()) {
    part.file_name = decode_header_words(plain);
  }
  return part;
}

}  // namespace

ParsedMail parse_mail(const QByteArray& message) {
  ParsedMail mail;
  const qsizetype split = message.indexOf("\r\n\r\n");
  mail.headers = parse_headers(split < 0 ? message : message.left(split));
  mail.subject = decode_header_words(mail.headers.value("subject"));
  const QByteArray boundary = header_parameter(mail.headers.value("content-type"), "boundary");
  // A mail without a boundary becomes one part parsed from the whole message, so that part carries
  // the mail's own headers.
  if (boundary.isEmpty()) {
    mail.parts.push_back(parse_part(message));
    return mail;
  }
  const QByteArray body = message.mid(split + 4);
  const QByteArray delimiter = "--" + boundary;
  // Example, body "--b\r\nX\r\n--b--": at=0, the text after the delimiter's line break starts at
  // 5, next=6, part "X", at=8, then "--" at 11 ends the loop. Any preamble before the first
  // delimiter is skipped.
  qsizetype at = body.indexOf(delimiter);
  while (at >= 0) {
    qsizetype start = at + delimiter.size();
    if (body.mid(start, 2) == "--") break;  // closing delimiter
    start = body.indexOf("\r\n", start) + 2;
    const qsizetype next = body.indexOf("\r\n" + delimiter, start);
    if (next < 0) break;
    mail.parts.push_back(parse_part(body.mid(start, next - start)));
    at = next + 2;
  }
  return mail;
}

namespace {

// The memory BIO's bytes are copied out because the caller frees the BIO right after.
QByteArray bio_text(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return QByteArray(data, static_cast<qsizetype>(size));
}

void add_extension(X509* cert, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is passed as both issuer and subject because it signs itself.
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension) X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

}  // namespace

// Version value 2 means X.509 v3. Validity runs from an hour ago to a day ahead, which allows
// small clock differences. CA:TRUE lets a client use the certificate as its own trust anchor
// through ca_file, and the DNS name matches host_name for hostname checks.
TestCertificate make_test_certificate(const QByteArray& host_name) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  if (!key || !cert) throw std::runtime_error("test certificate: no key");
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(QDateTime::currentMSecsSinceEpoch() % 1000000000));
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(host_name.constData()), -1,
                             -1, 0);
  X509_set_issuer_name(cert, name);
  add_extension(cert, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
  add_extension(cert, NID_subject_alt_name, ("DNS:" + host_name).constData());
  X509_sign(cert, key, EVP_sha256());

  TestCertificate made;
  BIO* cert_bio = BIO_new(BIO_s_mem());
  BIO* key_bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(cert_bio, cert);
  PEM_write_bio_PrivateKey(key_bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  made.certificate_pem = bio_text(cert_bio);
  made.private_key_pem = bio_text(key_bio);
  BIO_free(cert_bio);
  BIO_free(key_bio);
  X509_free(cert);
  EVP_PKEY_free(key);
  return made;
}

const TestCertificate& default_test_certificate() {
  // A function-local static, so the key and certificate are made once per program on first use,
  // and that first use is thread-safe.
  static const TestCertificate made = make_test_certificate("smtp.example.com");
  return made;
}

QString default_test_ca_file() {
  // The file is written and flushed once, on the first call. Later calls return the same name, and
  // a failed write throws.
  static QTemporaryFile* file = [] {
    auto* f = new QTemporaryFile();  // kept until the test program ends
    if (!f->open() || f->write(default_test_certificate().certificate_pem) < 0 || !f->flush())
      throw std::runtime_error("test certificate: file not written");
    return f;
  }();
  return file->fileName();
}
