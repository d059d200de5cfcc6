/*
 * Wires the report mail into the main window's tick. The function built here keeps one schedule
 * across calls and, when it is due, starts a mail job with the setting, the ip.ini database
 * values, the attachment maker and the host used to probe the internet. make_report_workbooks
 * builds the attachments on the worker's connection and collects each export's failure, which the
 * finish callback shows before the outcome's own message.
 */
#include "backoffice/mail_report_tick.h"

#include <memory>

#include "backoffice/excel/xls_exports.h"
#include "backoffice/stores/mail_schedule.h"
#include "core/database/connect_params.h"
#include "core/kit/modal.h"
#include "core/shell/main_pages.h"
#include "core/shell/message_window.h"
#include "core/state/program_state.h"
#include "helpers.h"
#include "ini_file.h"

std::function<void(const QDateTime& now)> make_schedule_mail_report(MailAttachmentMaker make_attachments,
                                                                    QByteArray internet_host) {
  // One schedule per returned function, kept alive by the lambda's copy of the pointer, so its
  // state persists between ticks.
  auto schedule = std::make_shared<MailReportSchedule>();
  return [schedule, make_attachments, internet_host](const QDateTime& now) {
    ProgramState& s = state();
    if (!schedule->due(s.settings_row.邮件, now, mail_report_running())) return;
    MailReportJob job;
    job.mail_setting = s.settings_row.邮件;
    job.database = database_params(read_ini_value("配置", "ip", "127.0.0.1", get_current_directory() + "/ip.ini"));
    job.make_attachments = make_attachments;
    job.internet_host = internet_host;
    start_mail_report(std::move(job), nullptr, [](const MailOutcome& outcome) {
      if (!state_exists()) return;
      // Export failures are shown even when the mail itself brings no message, each in the system
      // box or the program's message box as its own flag says.
      for (const MailExportFailure& f : outcome.export_failures) {
        if (f.system_box) system_message_box(nullptr, kExportBoxTitle, f.message, QMessageBox::Ok);
        else show_message(f.message, MessageError, state().skin_picture);
      }
      if (outcome.message.isEmpty()) return;
      show_message(outcome.message, outcome.type, state().skin_picture);
    });
  };
}

MailAttachmentFiles make_report_workbooks(db::Connection* connection, bool low_stock, bool bills) {
  MailAttachmentFiles files;
  if (!connection) {
    // With no connection the failure is recorded for the system box and no path is set.
    files.failures.push_back({kExportOpenFailed, true});
    return files;
  }
  const ExportPlace place = current_export_place();
  auto keep = [&files](const ExportResult& result) {
    if (!result.ok()) files.failures.push_back({result.message, result.system_box});
    // A workbook cut short (more rows than a sheet holds) still goes out: its path is set.
    return result.path;
  };
  if (low_stock) files.low_stock_path = keep(export_low_stock_xls(*connection, place));
  if (bills) files.bills_path = keep(export_todays_bills_xls(*connection, place));
  return files;
}

void register_mail_report() { main_window_hooks().schedule_mail_report = make_schedule_mail_report(make_report_workbooks); }
