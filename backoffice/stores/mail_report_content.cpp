/*
 * Composes the report mail from the parsed settings: a body carrying the time and the two
 * attachment marks, and an SmtpMail that uses the account as both sender and copy address.
 */
#include "backoffice/stores/mail_report_content.h"


QString mail_report_body(const QString& now_cn, const QString& low_stock_mark, const QString& bills_mark) {
  // The marks are appended as given, so an attachment that was not asked for adds nothing.
  return now_cn + QStringLiteral("：您好这是最新的消息请查收，非常感谢使用【") +
         QStringLiteral("\r\n自助餐厅收银管理系统\r\n") + QStringLiteral("】") +
         QStringLiteral("\r\n如发现报表数据有误，请联系本店的系统管理员。\r\n") + low_stock_mark + bills_mark;
}

SmtpMail build_report_mail(const MailReportSettings& settings, const QString& body,
                           std::vector<SmtpAttachment> attachments) {
  SmtpMail mail;
  mail.from = settings.account;
  mail.to = settings.recipient;
  mail.cc = settings.account;
  mail.subject = settings.subject;
  mail.body = body;
  mail.attachments = std::move(attachments);
  return mail;
}
