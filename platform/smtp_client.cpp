/*
 * Checks an SMTP account, and for a send the mail's addresses, before any network work. Only input
 * that passes goes to device_calls().smtp_exchange, together with the shared network stop flag: a
 * login check passes no mail (nullptr), a send passes the mail. A failed check returns a Chinese
 * text naming the bad value; otherwise the exchange's own result is returned.
 */
#include "smtp_client.h"

#include "device_calls.h"
#include "network_stop.h"

namespace {

bool is_host_name(const QString& host) {
  // A name of at most 253 ASCII letters, digits, '-' and '.', starting with neither '-' nor '.';
  // an empty name fails.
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
    // Space, control characters, DEL and the characters that bound or separate addresses in a
    // header all fail; a single '@' anywhere is enough to pass.
    if (u <= ' ' || u == 0x7f || u == '<' || u == '>' || u == ',' || u == ';' || u == '"' || u == '(' || u == ')')
      return false;
  }
  return true;
}

// Empty when the account passes. The host is checked first, then the port, then line breaks in the
// user or password.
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
  return device_calls().smtp_exchange(account, nullptr, network_stop_flag());
}

QString smtp_send(const SmtpAccount& account, const SmtpMail& mail) {
  if (QString bad = check_account(account); !bad.isEmpty()) return bad;
  if (!is_plain_address(mail.from)) return QStringLiteral("发件地址不合法：%1").arg(mail.from);
  if (!is_plain_address(mail.to)) return QStringLiteral("收件地址不合法：%1").arg(mail.to);
  // An empty Cc is allowed and means no copy; a non-empty one must pass the same check as From and
  // To.
  if (!mail.cc.isEmpty() && !is_plain_address(mail.cc)) return QStringLiteral("抄送地址不合法：%1").arg(mail.cc);
  return device_calls().smtp_exchange(account, &mail, network_stop_flag());
}
