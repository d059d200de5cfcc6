#pragma once
#include <QDateTime>

#include <functional>

#include "mail_report.h"

// The report mail's part of the one-second tick. The function returned owns its start rule; on
// each call it reads 邮件 from the settings row and, when the report is due, starts the worker
// in the mail lock slot with a copy of the setting and the database's connection values. The
// outcome is shown in the program's message box on the window thread.
std::function<void(const QDateTime& now)> make_schedule_mail_report(MailAttachmentMaker make_attachments);
