/*
 * Calls each subsystem's registration function once, in a fixed order, so that core gets the floor
 * and back-office pages, the settings window, the prize ticket printer, the report mail and the
 * interrupted-restore check. None of the calls takes arguments or returns anything.
 */
#include "app/program_hooks.h"

#include "backoffice/goods/goods_page.h"
#include "backoffice/ledger/ledger_pages.h"
#include "backoffice/mail_report_tick.h"
#include "backoffice/maintenance_progress.h"
#include "backoffice/members/members_page.h"
#include "backoffice/settings/settings_window.h"
#include "core/shell/lottery_page.h"
#include "frontdesk/floor/floor_page.h"
#include "frontdesk/floor/table_admin_page.h"
#include "frontdesk/front_desk_hooks.h"

void register_program_hooks() {
  register_floor_page();
  register_table_admin_page();
  register_settings_window();
  register_ledger_pages();
  register_members_page();
  register_goods_page();
  register_lottery_page();
  register_lottery_printer();
  register_mail_report();
  register_interrupted_restore_check();
}
