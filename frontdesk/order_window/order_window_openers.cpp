/*
 * Holds one registered callback for each of two windows, the second-consumption payment and the
 * clear-table window. Each is kept in a function-local static, so registering works whenever it
 * happens. Opening calls the callback when it is set and returns its answer; otherwise it shows an
 * error naming the window and returns false.
 */
#include "frontdesk/order_window/order_window_openers.h"

#include "core/shell/message_window.h"
#include "core/state/program_state.h"

namespace {

OrderWindowOpener& second_consumption_opener() {
  static OrderWindowOpener opener;
  return opener;
}

OrderWindowOpener& clear_table_opener() {
  static OrderWindowOpener opener;
  return opener;
}

bool open_or_tell(const OrderWindowOpener& opener, TableOrderWindow& order_window, const QString& what) {
  if (opener) return opener(order_window);
  show_message(what + "窗口暂不可用", MessageError, state().skin_picture);
  return false;
}

}  // namespace

// A later registration replaces the earlier one. An empty function makes the window unavailable
// again, since open_or_tell tests the function before calling it.
void register_second_consumption_opener(OrderWindowOpener opener) { second_consumption_opener() = std::move(opener); }
void register_clear_table_opener(OrderWindowOpener opener) { clear_table_opener() = std::move(opener); }

bool open_second_consumption(TableOrderWindow& order_window) {
  return open_or_tell(second_consumption_opener(), order_window, "二次消费");
}

bool open_clear_table(TableOrderWindow& order_window) {
  return open_or_tell(clear_table_opener(), order_window, "清台");
}
