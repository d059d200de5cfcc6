#include <QDialog>
#include <QPushButton>

#include "frontdesk/order_window/table_order_window.h"
#include "open_table_fixture.h"
#include "ui_TableOrderWindow.h"

namespace {

using OrderWindowExits = OpenTableTest;

// The order window leaves through the real windows: clearing, changing table, and on a pay-first
// table the payment of what this visit added.
TEST_F(OrderWindowExits, TheOrderWindowOpensThePaymentClearAndChangeTableWindows) {
  ASSERT_TRUE(terminal->run("update 设置 set 消费模式='先结算',帮助提示='否',打印='否|1|否|1|否|1' where id=1"));
  // Two adults at the bill's own prices, so one more is a second consumption.
  ASSERT_TRUE(terminal->run("update 账单 set 人次='2',老人='0',成人='2',儿童='0',成老童='76.00',餐具='4.00',押金='20.00',"
                            "酒水='0.00',锅底='0',时间段='28-38-18' where 流水=?",
                            {kSerial}));
  state().period_prices = {"28", "38", "18"};
  ASSERT_TRUE(select_floor_table(table_id));
  TableOrderWindow window;
  const auto cancel = [](QDialog& d) {
    d.reject();
    return int(QDialog::Rejected);
  };
  answers->expect_dialog("ClearTableWindow", cancel);
  click(window.form()->按钮EX3);
  EXPECT_NE(window.result(), int(QDialog::Accepted)) << "closed without clearing";
  answers->expect_dialog("ChangeTableWindow", cancel);
  click(window.form()->按钮EX2);
  EXPECT_NE(window.result(), int(QDialog::Accepted)) << "the party did not move";
  window.form()->成人加按钮->click();
  ASSERT_NE(window.form()->后结算_本次消费编辑框->text(), "");
  answers->expect_dialog("SecondConsumptionWindow", cancel);
  click(window.form()->开台_退保按钮);  // 保存
  EXPECT_NE(window.result(), int(QDialog::Accepted)) << "closed without paying";
  answers->verify();
}

}  // namespace
