/*
 * Opens the order window on the pay-first table of OpenTableTest and checks that the orders it
 * builds for the second-consumption payment and for clearing carry the table name, serial, item
 * lines and amounts its form displays.
 */
#include <QLineEdit>

#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/payment/clear_table_window.h"
#include "frontdesk/payment/second_consumption_window.h"
#include "open_table_fixture.h"
#include "ui_TableOrderWindow.h"

namespace {

using OrderWindowValuesTest = OpenTableTest;

// The payment and clearing windows take the order window's figures as it shows them.
TEST_F(OrderWindowValuesTest, TheOrderWindowHandsOverWhatItShows) {
  // Pay-first mode must be set before the window is built; help prompts are turned off.
  ASSERT_TRUE(terminal->run("update 设置 set 消费模式='先结算',帮助提示='否' where id=1"));
  ASSERT_TRUE(select_floor_table(table_id));
  TableOrderWindow w;
  ASSERT_TRUE(w.ready());
  // The figures are recalculated before either order is taken, so both sides compare the same
  // current values.
  w.recalc_order();
  const SecondPayOrder pay = w.second_pay_order();
  EXPECT_EQ(pay.labels.table_name, "一楼03");
  EXPECT_EQ(pay.labels.serial, kSerial);
  EXPECT_EQ(pay.this_visit, w.form()->后结算_本次消费编辑框->text());
  ASSERT_EQ(pay.labels.items.size(), 2);
  EXPECT_EQ(pay.labels.items[0].name, "可乐");
  EXPECT_EQ(pay.labels.items[0].quantity, "2");
  EXPECT_EQ(pay.labels.items[1].name, "啤酒");

  const ClearTableOrder clear = w.clear_table_order();
  EXPECT_EQ(clear.table_id, table_id);
  EXPECT_EQ(clear.labels.serial, kSerial);
  EXPECT_EQ(clear.labels.deposit, w.form()->后结算_押金标签->text());
  EXPECT_EQ(clear.labels.total, w.form()->后结算_合计标签->text());
}

}  // namespace
