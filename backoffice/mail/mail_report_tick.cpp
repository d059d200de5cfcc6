/*
 * Turns a schedule and an attachment maker into the function the main window's tick calls, and
 * installs it with make_report_workbooks as the maker. On each due tick it packs the mail setting,
 * the database connection values from ip.ini and the maker into a job for start_mail_report.
 */
#include "mail_report_tick.h"

#include <memory>

#include "database/schema_upgrade.h"
#include "helpers.h"
#include "ini_file.h"
#include "mail_schedule.h"
#include "main_pages.h"
#include "message_window.h"
#include "program_state.h"
#include "xls_exports.h"

std::function<void(const QDateTime& now)> make_schedule_mail_report(MailAttachmentMaker make_attachments) {
  // Shared by every copy of the returned function, so the schedule's state carries over from one
  // tick to the next.
  auto schedule = std::make_shared<MailReportSchedule>();
  return [schedule, make_attachments](const QDateTime& now) {
    ProgramState& s = state();
    if (!schedule->due(s.settings_row.邮件, now, mail_report_running())) return;
    MailReportJob job;
    job.mail_setting = s.settings_row.邮件;
    job.database = database_params(read_ini_value("配置", "ip", "127.0.0.1", get_current_directory() + "/ip.ini"));
    job.make_attachments = make_attachments;
    start_mail_report(s.mail_lock, std::move(job), nullptr, [](const MailOutcome& outcome) {
      // state_exists is checked before state() is read, and an empty message shows no box at all.
      if (outcome.message.isEmpty() || !state_exists()) return;
      show_message(outcome.message, outcome.type, state().skin_picture);
    });
  };
}

MailAttachmentFiles make_report_workbooks(db::Connection* connection, bool low_stock, bool bills) {
  MailAttachmentFiles files;
  // Without a connection no workbook is made and both paths stay empty.
  if (!connection) return files;
  const ExportPlace place = current_export_place();
  // A workbook cut short (more rows than a sheet holds) still goes out: its path is set.
  if (low_stock) files.low_stock_path = export_low_stock_xls(*connection, place).path;
  if (bills) files.bills_path = export_todays_bills_xls(*connection, place).path;
  return files;
}

void register_mail_report() { main_window_hooks().schedule_mail_report = make_schedule_mail_report(make_report_workbooks); }
