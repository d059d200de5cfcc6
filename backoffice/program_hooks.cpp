/*
 * Gathers the back-office registrations into one call that runs each module's register function
 * once, nine calls in all, among them the members, goods, floor and ledger pages, the settings
 * window and the mail report.
 */
#include "program_hooks.h"

#include "floor/floor_page.h"
#include "goods/goods_page.h"
#include "ledger/ledger_pages.h"
#include "mail/mail_report_tick.h"
#include "maintenance/maintenance_progress.h"
#include "members/members_page.h"
#include "receipt/receipt_print.h"
#include "settings/settings_window.h"
#include "table_admin_page.h"

void register_program_hooks() {
  register_floor_page();
  register_table_admin_page();
  register_settings_window();
  register_ledger_pages();
  register_members_page();
  register_goods_page();
  register_lottery_printer();
  register_mail_report();
  register_interrupted_restore_check();
}
