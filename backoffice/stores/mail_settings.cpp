#include "backoffice/stores/mail_settings.h"

#include <QStringList>

namespace {
constexpr int kMailSettingFields = 10;
}

std::optional<MailReportSettings> parse_mail_settings(const QString& value) {
  const QStringList f = value.split('|');
  if (f.size() < kMailSettingFields) return std::nullopt;
  return MailReportSettings{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]};
}

QString join_mail_settings(const MailReportSettings& s) {
  return QStringList{s.mail_domain, s.smtp_port, s.account,   s.password,         s.recipient,
                     s.subject,     s.send_time, s.enabled,   s.attach_low_stock, s.attach_bills}
      .join('|');
}

QString smtp_server_name(const QString& mail_domain) {
  return QStringLiteral("smtp.") + mail_domain + QStringLiteral(".com");
}

int smtp_port_number(const QString& text) {
  bool ok = false;
  const int port = text.trimmed().toInt(&ok);
  return ok ? port : 0;
}

SmtpAccount mail_smtp_account(const QString& mail_domain, const QString& port_text, const QString& account,
                              const QString& password) {
  SmtpAccount a;
  a.host = smtp_server_name(mail_domain);
  a.port = smtp_port_number(port_text);
  a.user = account;
  a.password = password;
  a.connect_address = qEnvironmentVariable("BUFFETPOS_SMTP_ADDRESS");
  a.ca_file = qEnvironmentVariable("BUFFETPOS_SMTP_CA");
  return a;
}

SmtpAccount mail_smtp_account(const MailReportSettings& s) {
  return mail_smtp_account(s.mail_domain, s.smtp_port, s.account, s.password);
}
