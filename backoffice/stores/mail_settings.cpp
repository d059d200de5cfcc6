/*
 * Reads and writes the ten-field setting and turns it into an SMTP account, applying a
 * process-wide route that the window thread sets and the mail workers read under a mutex.
 */
#include "backoffice/stores/mail_settings.h"

#include <QStringList>

#include <mutex>

namespace {
constexpr int kMailSettingFields = 10;
}

std::optional<MailReportSettings> parse_mail_settings(const QString& value) {
  // Empty parts are kept, so "a||b" gives three fields; only the count, not the content, is
  // checked.
  const QStringList f = value.split('|');
  if (f.size() < kMailSettingFields) return std::nullopt;
  return MailReportSettings{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]};
}

// Writes the fields in the order parse_mail_settings reads them, so a joined value parses back to
// the same settings when no field holds "|".
QString join_mail_settings(const MailReportSettings& s) {
  return QStringList{s.mail_domain, s.smtp_port, s.account,   s.password,         s.recipient,
                     s.subject,     s.send_time, s.enabled,   s.attach_low_stock, s.attach_bills}
      .join('|');
}

QString smtp_server_name(const QString& mail_domain) {
  // For the domain "example" this gives smtp.example.com; the text is not checked.
  return QStringLiteral("smtp.") + mail_domain + QStringLiteral(".com");
}

int smtp_port_number(const QString& text) {
  bool ok = false;
  // Whitespace around the number is allowed: " 465 " gives 465, and "46x" gives 0.
  const int port = text.trimmed().toInt(&ok);
  return ok ? port : 0;
}

namespace {

// Set on the window thread, read by the mail workers.
std::mutex route_mutex;
SmtpRoute the_route;

SmtpRoute route() {
  std::lock_guard hold(route_mutex);
  // A copy is taken under the lock, so an account never gets the address of one route and the
  // certificate file of another.
  return the_route;
}

}  // namespace

void set_smtp_route(const SmtpRoute& r) {
  std::lock_guard hold(route_mutex);
  the_route = r;
}

SmtpAccount mail_smtp_account(const QString& mail_domain, const QString& port_text, const QString& account,
                              const QString& password) {
  SmtpAccount a;
  a.host = smtp_server_name(mail_domain);
  a.port = smtp_port_number(port_text);
  a.user = account;
  a.password = password;
  const SmtpRoute r = route();
  a.connect_address = r.address;
  a.ca_file = r.ca_file;
  return a;
}

SmtpAccount mail_smtp_account(const MailReportSettings& s) {
  return mail_smtp_account(s.mail_domain, s.smtp_port, s.account, s.password);
}
