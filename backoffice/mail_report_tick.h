#pragma once
#include <QDateTime>

#include <functional>

#include "backoffice/stores/mail_report.h"

// The report mail's part of the one-second tick. The function returned owns its start rule; on
// each call it reads 邮件 from the settings row and, when the report is due, starts the worker
// in the mail lock slot with a copy of the setting and the database's connection values. The
// outcome is shown in the program's message box on the window thread. The internet is asked of
// internet_host (tests name a host of their own).
std::function<void(const QDateTime& now)> make_schedule_mail_report(MailAttachmentMaker make_attachments,
                                                                    QByteArray internet_host = kInternetProbeHost);

// The report's workbooks, made by the exports on the worker's connection, both for one place
// (the current folder and today, read once): the paths the exports wrote, empty for none, and the
// messages of the exports that failed, for the window thread.
MailAttachmentFiles make_report_workbooks(db::Connection* connection, bool low_stock, bool bills);

// Puts the report mail into the main window's tick (start-up).
void register_mail_report();
