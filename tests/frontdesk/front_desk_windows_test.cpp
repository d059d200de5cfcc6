/*
 * Checks that after register_front_desk_windows the order window's second-consumption, clear-table
 * and change-table exits each reach a real dialog, which a cancel callback rejects. Each
 * expect_dialog is queued before the call or click that opens its window, and answers->verify
 * confirms that every queued dialog appeared.
 */
#include <QDialog>
#include <QPushButton>

#include "frontdesk/order_window/order_window_openers.h"
#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/payment/front_desk_windows.h"
#include "open_table_fixture.h"

namespace {

using FrontDeskWindows = OpenTableTest;

// What the program registers at start: the order window leaves through the real windows.
TEST_F(FrontDeskWindows, TheOrderWindowOpensThePaymentClearAndChangeTableWindows) {
  register_front_desk_windows();
  ASSERT_TRUE(select_floor_table(table_id));
  TableOrderWindow window;
  const auto cancel = [](QDialog& d) {
    d.reject();
    return int(QDialog::Rejected);
  };
  answers->expect_dialog("SecondConsumptionWindow", cancel);
  EXPECT_FALSE(open_second_consumption(window)) << "closed without paying";
  answers->expect_dialog("ClearTableWindow", cancel);
  EXPECT_FALSE(open_clear_table(window)) << "closed without clearing";
  answers->expect_dialog("ChangeTableWindow", cancel);
  click(window.findChild<QPushButton*>("按钮EX2"));
  EXPECT_NE(window.result(), int(QDialog::Accepted)) << "the party did not move";
  answers->verify();
  // Both openers registered above are reset to null so they do not reach later tests.
  register_second_consumption_opener(nullptr);
  register_clear_table_opener(nullptr);
}

}  // namespace
