#pragma once
#include <functional>

class TableOrderWindow;

// The windows the order window is left through besides the checkout: the second-consumption
// payment and the clear-table window. Each is registered at start-up; it opens modally over the
// order window, reads what it needs from it, and says whether it was completed (paid, cleared).
using OrderWindowOpener = std::function<bool(TableOrderWindow& order_window)>;

void register_second_consumption_opener(OrderWindowOpener opener);
void register_clear_table_opener(OrderWindowOpener opener);

// True when the second consumption was paid. Without a registered window the cashier is told
// that it is not available, and nothing is paid.
bool open_second_consumption(TableOrderWindow& order_window);
// True when the table was cleared. Likewise without a registered window.
bool open_clear_table(TableOrderWindow& order_window);
