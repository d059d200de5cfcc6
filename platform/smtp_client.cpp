#include "smtp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>

#include <cerrno>

#include "device_calls.h"

namespace {

bool is_host_name(const QString& host) {
  if (host.isEmpty() || host.size() > 253 || host.startsWith('-') || host.startsWith('.')) return false;
  for (QChar c : host) {
    const char16_t u = c.unicode();
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '.';
    if (!ok) return false;
  }
  return true;
}

// An address goes into the envelope and into headers, so nothing in it may end a line or
// open another field.
bool is_plain_address(const QString& address) {
  if (address.isEmpty() || !address.contains('@')) return false;
  for (QChar c : address) {
    const char16_t u = c.unicode();
    if (u <= ' ' || u == 0x7f || u == '<' || u == '>' || u == ',' || u == ';' || u == '"' || u == '(' || u == ')')
      return false;
  }
  return true;
}

QString check_account(const SmtpAccount& account) {
  if (!is_host_name(account.host)) return QStringLiteral("邮件服务器名称不合法：%1").arg(account.host);
  if (account.port < 1 || account.port > 65535) return QStringLiteral("邮件服务器端口不合法：%1").arg(account.port);
  if (account.user.contains('\r') || account.user.contains('\n') || account.password.contains('\r') ||
      account.password.contains('\n'))
    return QStringLiteral("账号或密码含有换行");
  return {};
}
}  // namespace

QString smtp_check_login(const SmtpAccount& account) {
  if (QString bad = check_account(account); !bad.isEmpty()) return bad;
  return device_calls().smtp_exchange(account, nullptr);
}

QString smtp_send(const SmtpAccount& account, const SmtpMail& mail) {
  if (QString bad = check_account(account); !bad.isEmpty()) return bad;
  if (!is_plain_address(mail.from)) return QStringLiteral("发件地址不合法：%1").arg(mail.from);
  if (!is_plain_address(mail.to)) return QStringLiteral("收件地址不合法：%1").arg(mail.to);
  if (!mail.cc.isEmpty() && !is_plain_address(mail.cc)) return QStringLiteral("抄送地址不合法：%1").arg(mail.cc);
  return device_calls().smtp_exchange(account, &mail);
}

bool smtp_server_reachable(const SmtpAccount& account, int timeout_ms) {
  if (!is_host_name(account.host) || account.port < 1 || account.port > 65535) return false;
  const QByteArray host = (account.connect_address.isEmpty() ? account.host : account.connect_address).toLatin1();
  const QByteArray port = QByteArray::number(account.port);
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0) return false;
  const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + timeout_ms;
  bool reached = false;
  for (addrinfo* ai = found; ai && !reached; ai = ai->ai_next) {
    const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
      reached = true;
    } else if (errno == EINPROGRESS) {
      const qint64 left = deadline - QDateTime::currentMSecsSinceEpoch();
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      if (left > 0 && poll(&p, 1, static_cast<int>(left)) == 1 &&
          getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
        reached = true;
    }
    close(fd);
  }
  freeaddrinfo(found);
  return reached;
}
