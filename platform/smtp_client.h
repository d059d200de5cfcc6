#pragma once
#include <QByteArray>
#include <QString>

#include <vector>

// Mail over SMTP through libcurl: a login check and the sending of one mail with attachments.
// Port 465 speaks TLS from the first byte (SMTPS); any other port upgrades with STARTTLS. With a user
// set, STARTTLS is required: a server that does not offer it gets no login and the exchange fails.
// Certificates and host names are always checked.

struct SmtpAccount {
  QString host;  // server name, letters, digits, "-" and "." only
  int port = 25;
  QString user;  // empty: no login
  QString password;
  int timeout_ms = 30000;  // the whole exchange, connecting included
  QString connect_address;  // when set, the host name is reached at this address (tests)
  QString ca_file;          // when set, certificates are checked against this bundle instead
  int implicit_tls_port = 465;  // the port that speaks TLS from the first byte
};

struct SmtpAttachment {
  QString file_name;  // any text; sent encoded, never as raw bytes in a header
  QByteArray bytes;
};

struct SmtpMail {
  QString from;
  QString to;
  QString cc;  // empty: no copy
  QString subject;
  QString body;  // plain text, sent as UTF-8
  std::vector<SmtpAttachment> attachments;
};

// Connects, logs in and says NOOP, then quits; nothing is sent. Empty on success, else why not.
// With a user given, a server that never offered a login is a failure, not a success.
QString smtp_check_login(const SmtpAccount& account);

// Sends one mail to its To and Cc addresses. Empty on success, else why not.
QString smtp_send(const SmtpAccount& account, const SmtpMail& mail);

// A header text as RFC 2047 encoded words (UTF-8, base64) when it is not plain printable ASCII.
QByteArray encode_header_text(const QString& text);
// The Content-Disposition value of an attachment: RFC 2231 filename* with an encoded-word
// filename beside it for readers that know only that.
QByteArray attachment_disposition(const QString& file_name);
