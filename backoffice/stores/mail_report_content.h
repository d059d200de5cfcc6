#pragma once
#include <QDateTime>
#include <QString>

#include <vector>

#include "backoffice/stores/mail_settings.h"
#include "smtp_client.h"

// What the daily report mail says and how its parts are named; no network, no database.

inline const QString kLowStockAttachmentSuffix = QStringLiteral("库存报警附件.xls");
inline const QString kBillsAttachmentSuffix = QStringLiteral("账单附件.xls");

// The body: the Chinese date-time, the greeting, the program's line, a contact line, then the two
// marks ("真"/"假", each empty when its attachment was not asked for).
QString mail_report_body(const QString& now_cn, const QString& low_stock_mark, const QString& bills_mark);

// Subject, recipient, and the account as sender and copy address.
SmtpMail build_report_mail(const MailReportSettings& settings, const QString& body,
                           std::vector<SmtpAttachment> attachments);
