/*
 * The prize-draw page asks this source for a printer and gets the front desk's receipt printer.
 */
#include "frontdesk/front_desk_hooks.h"

#include "core/shell/lottery_page.h"
#include "frontdesk/receipt/receipt_print.h"

void register_lottery_printer() {
  set_lottery_printer_source([]() -> ReceiptPrinter& { return receipt_printer(); });
}
