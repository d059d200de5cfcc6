#pragma once
#include <QString>

#include <optional>

#include "smtp_client.h"

// The setting 邮件: ten fields joined by "|", in this order.
struct MailReportSettings {
  QString mail_domain;  // the provider's word: the server is "smtp." + it + ".com"
  QString smtp_port;
  QString account;  // SMTP user, sender and copy address
  QString password;
  QString recipient;
  QString subject;
  QString send_time;  // "HH:mm:ss"
  QString enabled;    // "是" on
  QString attach_low_stock;
  QString attach_bills;
};

// Nullopt when the value has fewer than ten fields (the report is then off). Fields past the
// tenth are ignored.
std::optional<MailReportSettings> parse_mail_settings(const QString& value);
QString join_mail_settings(const MailReportSettings& settings);

QString smtp_server_name(const QString& mail_domain);
// The port text as a number; 0 when it is empty or not a whole number.
int smtp_port_number(const QString& text);

// Where mail goes in place of the provider's server: every server name is reached at `address`
// and its certificate checked against `ca_file`. Tests send to their own server; empty, as in the
// program: the provider's server, checked against the system's certificates.
struct SmtpRoute {
  QString address;
  QString ca_file;
};
void set_smtp_route(const SmtpRoute& route);

// The SMTP account of these four values, on the route above.
SmtpAccount mail_smtp_account(const QString& mail_domain, const QString& port_text, const QString& account,
                              const QString& password);
SmtpAccount mail_smtp_account(const MailReportSettings& settings);
