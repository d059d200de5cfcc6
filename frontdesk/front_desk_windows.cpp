/*
 * Registers pay_second_consumption_over and clear_table_over as the second-consumption and
 * clear-table openers.
 */
#include "front_desk_windows.h"

#include "clear_table_window.h"
#include "order_window_openers.h"
#include "second_pay_window.h"

void register_front_desk_windows() {
  register_second_consumption_opener(pay_second_consumption_over);
  register_clear_table_opener(clear_table_over);
}
