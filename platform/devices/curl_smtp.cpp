// SMTP over libcurl, for the devices module.
#include <pthread.h>
#include <signal.h>

#include <QDateTime>
#include <QLocale>
#include <QUuid>

#include <atomic>
#include <memory>
#include <vector>

#include "curl_failure.h"
#include "device_parts.h"
#include "smtp_client.h"

namespace {

bool curl_ready() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return initialised;
}
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void slist_append(Slist& list, const QByteArray& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.constData());
  if (grown) {
    list.release();
    list.reset(grown);
  }
}

// What the exchange showed, gathered from libcurl's trace: whether a login was sent and the last
// reply of the server, which names the reason of a refusal.
struct Trace {
  bool auth_sent = false;
  QByteArray last_reply;
};

int trace_callback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* trace = static_cast<Trace*>(user);
  const QByteArray text(data, static_cast<qsizetype>(size));
  if (type == CURLINFO_HEADER_OUT && text.startsWith("AUTH ")) trace->auth_sent = true;
  if (type == CURLINFO_HEADER_IN) trace->last_reply = text.trimmed();
  return 0;
}

// A peer that hangs up while TLS is written raises SIGPIPE, which would end the program. The
// signal is blocked on this thread for the exchange and one left pending is taken off.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigpending(&before_);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~SigpipeBlock() {
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) && !sigismember(&before_, SIGPIPE)) {
      const timespec none{0, 0};
      sigtimedwait(&pipe_, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t pipe_, before_, previous_;
};

// Replies to commands such as NOOP arrive as data; they matter only through the result code.
size_t discard_reply(char*, size_t size, size_t count, void*) { return size * count; }

// How long one wait for the server may block before the stop is looked at.
constexpr int kStopPollMs = 25;

// Runs the handle's exchange through a multi handle in short waits, so that a stop ends it at once
// (as CURLE_ABORTED_BY_CALLBACK); the handle's own time-outs hold as with curl_easy_perform.
CURLcode perform(CURL* easy, const std::atomic<bool>* stop) {
  CURLM* multi = curl_multi_init();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
    for (;;) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      if (running == 0) {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
          if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) result = msg->data.result;
        break;
      }
      if (stop && stop->load()) break;
      curl_multi_poll(multi, nullptr, 0, kStopPollMs, nullptr);
    }
    curl_multi_remove_handle(multi, easy);
  }
  curl_multi_cleanup(multi);
  return result;
}

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// One exchange with the server: a handle set up for the account, run, and judged.
class Exchange {
 public:
  Exchange(const SmtpAccount& account, const std::atomic<bool>* stop) : account_(account), stop_(stop) {
    if (curl_ready()) curl_.reset(curl_easy_init());
    if (!curl_) return;
    CURL* c = curl_.get();
    const bool implicit_tls = account.port == account.implicit_tls_port;
    const QByteArray url = QStringLiteral("%1://%2:%3/localhost")
                               .arg(implicit_tls ? QStringLiteral("smtps") : QStringLiteral("smtp"))
                               .arg(account.host)
                               .arg(account.port)
                               .toLatin1();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // A login only ever travels encrypted: with a user set, a server (or anyone in between) that
    // offers no STARTTLS ends the exchange before AUTH. Without one, nothing secret is sent.
    if (!implicit_tls)
      curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(account.user.isEmpty() ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!account.ca_file.isEmpty()) {
      ca_file_ = account.ca_file.toLocal8Bit();
      curl_easy_setopt(c, CURLOPT_CAINFO, ca_file_.constData());
    }
    if (!account.connect_address.isEmpty()) {
      slist_append(resolve_, QStringLiteral("%1:%2:%3").arg(account.host).arg(account.port).arg(account.connect_address).toLatin1());
      curl_easy_setopt(c, CURLOPT_RESOLVE, resolve_.get());
    }
    if (!account.user.isEmpty()) {
      user_ = account.user.toUtf8();
      password_ = account.password.toUtf8();
      curl_easy_setopt(c, CURLOPT_USERNAME, user_.constData());
      curl_easy_setopt(c, CURLOPT_PASSWORD, password_.constData());
    }
    const long timeout_ms = account.timeout_ms > 0 ? account.timeout_ms : 30000;
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, (timeout_ms + 999) / 1000);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for time-outs
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer_);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard_reply);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, trace_callback);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &trace_);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  }

  CURL* handle() const { return curl_.get(); }

  // Empty when the exchange went through and the login really happened.
  QString run() {
    if (!curl_) return QStringLiteral("无法初始化邮件发送组件");
    error_buffer_[0] = '\0';
    CURLcode code;
    {
      SigpipeBlock quiet;
      code = perform(curl_.get(), stop_);
    }
    if (code != CURLE_OK) return describe(code);
    if (!account_.user.isEmpty() && !trace_.auth_sent)
      return QStringLiteral("邮件服务器没有要求登录，账号未经验证（服务器未提供 AUTH）");
    return {};
  }

 private:
  // The cause in the shop's words; the server's last reply names the reason of a refusal.
  QString describe(CURLcode code) const {
    const QString library = QString::fromUtf8(error_buffer_[0] ? error_buffer_ : curl_easy_strerror(code));
    QString text = transfer_failure_text(curl_failure(code), QString::fromUtf8(kMailServerName), library);
    if (!trace_.last_reply.isEmpty())
      text += QStringLiteral("（服务器：") + QString::fromUtf8(trace_.last_reply) + QStringLiteral("）");
    return text;
  }

  SmtpAccount account_;
  const std::atomic<bool>* stop_;
  std::unique_ptr<CURL, EasyDeleter> curl_;
  Slist resolve_;
  QByteArray ca_file_, user_, password_;
  Trace trace_;
  char error_buffer_[CURL_ERROR_SIZE] = {};
};

struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

QByteArray angle(const QString& address) { return "<" + address.toUtf8() + ">"; }

QByteArray rfc5322_date(const QDateTime& at) {
  const QLocale c(QLocale::C);
  const int offset = at.offsetFromUtc() / 60;
  const QString zone = QStringLiteral("%1%2%3")
                           .arg(offset < 0 ? '-' : '+')
                           .arg(qAbs(offset) / 60, 2, 10, QChar('0'))
                           .arg(qAbs(offset) % 60, 2, 10, QChar('0'));
  return (c.toString(at, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray content_type_for(const QString& file_name) {
  const QByteArray name = QByteArray("; name=\"") + encode_header_text(file_name) + "\"";
  if (file_name.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive)) return "application/vnd.ms-excel" + name;
  return "application/octet-stream" + name;
}

}  // namespace

QString curl_smtp_exchange(const SmtpAccount& account, const SmtpMail* given, const std::atomic<bool>* stop) {
  Exchange exchange(account, stop);
  CURL* c = exchange.handle();
  if (!given) {
    if (c) curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
    return exchange.run();
  }
  const SmtpMail& mail = *given;
  if (!c) return exchange.run();

  const QByteArray from = angle(mail.from);
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
  Slist recipients;
  slist_append(recipients, angle(mail.to));
  if (!mail.cc.isEmpty() && mail.cc.compare(mail.to, Qt::CaseInsensitive) != 0) slist_append(recipients, angle(mail.cc));
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());

  Slist headers;
  slist_append(headers, "Date: " + rfc5322_date(QDateTime::currentDateTime()));
  slist_append(headers, "From: " + from);
  slist_append(headers, "To: " + angle(mail.to));
  if (!mail.cc.isEmpty()) slist_append(headers, "Cc: " + angle(mail.cc));
  slist_append(headers, "Reply-To: " + from);
  slist_append(headers, "Subject: " + encode_header_text(mail.subject));
  const QString domain = mail.from.section('@', -1);
  slist_append(headers, "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" +
                            domain.toUtf8() + ">");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
  if (!mime) return QStringLiteral("无法初始化邮件内容");
  curl_mimepart* text = curl_mime_addpart(mime.get());
  const QByteArray body = mail.body.toUtf8();
  curl_mime_data(text, body.constData(), static_cast<size_t>(body.size()));
  curl_mime_type(text, "text/plain; charset=UTF-8");
  curl_mime_encoder(text, "base64");

  std::vector<Slist> part_headers;
  for (const SmtpAttachment& attachment : mail.attachments) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    curl_mime_data(part, attachment.bytes.constData(), static_cast<size_t>(attachment.bytes.size()));
    const QByteArray type = content_type_for(attachment.file_name);
    curl_mime_type(part, type.constData());
    curl_mime_encoder(part, "base64");
    Slist disposition;
    slist_append(disposition, "Content-Disposition: " + attachment_disposition(attachment.file_name));
    curl_mime_headers(part, disposition.get(), 0);
    part_headers.push_back(std::move(disposition));
  }
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  return exchange.run();
}
