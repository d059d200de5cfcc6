/*
 * Turns a failure kind or an HTTP status into the cashier's Chinese sentence, with the server's
 * name put into it. Each named kind has its own fixed sentence. Other, and any value the switch
 * does not list, falls through to a general sentence that carries the library's text in brackets
 * when there is one.
 */
#include "transfer_failure.h"

QString transfer_failure_text(TransferFailure failure, const QString& server, const QString& library_text) {
  switch (failure) {
    case TransferFailure::None:
      return {};
    case TransferFailure::CannotConnect:
      return server + QStringLiteral("无法连接");
    case TransferFailure::NameNotFound:
      return QStringLiteral("找不到") + server + QStringLiteral("的名字");
    case TransferFailure::NoAnswerInTime:
      return server + QStringLiteral("在规定时间内没有回应");
    case TransferFailure::ConnectionBroken:
      return QStringLiteral("与") + server + QStringLiteral("的连接中断");
    case TransferFailure::SecureConnectionFailed:
      return QStringLiteral("与") + server + QStringLiteral("的加密连接失败");
    case TransferFailure::LoginRefused:
      return server + QStringLiteral("拒绝登录");
    case TransferFailure::NoEncryptionOffered:
      return server + QStringLiteral("不支持加密连接（STARTTLS），为保护密码没有登录");
    case TransferFailure::BadAddress:
      return server + QStringLiteral("的地址不正确");
    case TransferFailure::Other:
      break;
  }
  const QString text = QStringLiteral("与") + server + QStringLiteral("的通信失败");
  // With library text "timeout" the result is the general sentence followed by （timeout）; empty
  // library text gives the sentence alone.
  return library_text.isEmpty() ? text : text + QStringLiteral("（") + library_text + QStringLiteral("）");
}

QString http_status_text(const QString& server, int status, const QByteArray& reason) {
  QString meaning;
  // Statuses other than 404, 410, 401, 403 and those from 500 up get no meaning: 302 gives just
  // the server, 回答 HTTP 302 and any phrase.
  if (status == 404 || status == 410) meaning = QStringLiteral("没有这个文件");
  else if (status == 401 || status == 403) meaning = QStringLiteral("拒绝了这个请求");
  else if (status >= 500) meaning = QStringLiteral("服务器内部出错");
  QString text = server + QStringLiteral("回答 HTTP ") + QString::number(status);
  if (!meaning.isEmpty()) text += QStringLiteral("：") + meaning;
  // The reason phrase is read as Latin-1 and trimmed, so a phrase of only spaces adds no brackets.
  const QString phrase = QString::fromLatin1(reason).trimmed();
  return phrase.isEmpty() ? text : text + QStringLiteral("（") + phrase + QStringLiteral("）");
}
