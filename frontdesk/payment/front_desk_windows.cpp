/*
 * Hands the order window its two exit openers, pay_second_consumption_over and clear_table_over,
 * through their register functions.
 */
#include "frontdesk/payment/front_desk_windows.h"

#include "frontdesk/order_window/order_window_openers.h"
#include "frontdesk/payment/clear_table_window.h"
#include "frontdesk/payment/second_pay_window.h"

void register_front_desk_windows() {
  register_second_consumption_opener(pay_second_consumption_over);
  register_clear_table_opener(clear_table_over);
}
