#pragma once
#include <QByteArray>
#include <QString>

// Why a transfer with a server failed, in the shop's words: one wording for the update download,
// the version text and the report mail. The devices module sorts libcurl's result codes into
// these kinds; an HTTP status that is not a success has its own text.
enum class TransferFailure {
  None,
  CannotConnect,     // nothing accepts the connection: server down, wrong port, a firewall
  NameNotFound,      // the server's name does not resolve
  NoAnswerInTime,    // connected or not, no answer within the time allowed
  ConnectionBroken,  // the connection ended in the middle of the exchange
  SecureConnectionFailed,
  LoginRefused,
  NoEncryptionOffered,  // a mail server without STARTTLS, where a password would go in clear
  BadAddress,           // the address itself is unusable
  Other,
};

// The servers the texts name.
inline constexpr char kUpdateServerName[] = "更新服务器";
inline constexpr char kMailServerName[] = "邮件服务器";

// `server` names the server in the text (one of the names above). The library's own text follows
// in brackets only for a failure the kinds above do not name.
QString transfer_failure_text(TransferFailure failure, const QString& server, const QString& library_text = {});

// An HTTP answer that is not a success: the status number with what it means for the shop, the
// server's own reason phrase after it.
QString http_status_text(const QString& server, int status, const QByteArray& reason);
