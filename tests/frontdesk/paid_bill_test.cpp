#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/payment/checkout_window.h"
#include "frontdesk/payment/clear_table_window.h"
#include "frontdesk/payment/second_consumption_window.h"
#include "frontdesk/stores/change_table.h"
#include "frontdesk/stores/paid_bill.h"
#include "open_table_fixture.h"
#include "ui_CheckoutWindow.h"
#include "ui_ClearTableWindow.h"
#include "ui_SecondConsumptionWindow.h"
#include "ui_TableOrderWindow.h"

namespace {

// The pay-first table 一楼03 of OpenTableTest: its bill took 238.00 (one collect row).
class PaidBillTest : public OpenTableTest {
 protected:
  void SetUp() override {
    OpenTableTest::SetUp();
    // The order window reads the settings row when it opens.
    ASSERT_TRUE(terminal->run("update 设置 set 消费模式='先结算',锅底='10|否',帮助提示='否',押金='10',餐具='2',"
                              "打印='否|1|否|1|否|1' where id=1"));
    state().period_prices = {"28", "38", "18"};
  }
  // What the serial's shift rows say the bill took, and what the bill says.
  QString shift_says(const QString& serial) {
    return value("select format(sum(ifnull(收入,0))-sum(ifnull(支出,0)),2) from 交班 where 流水=?", {serial});
  }
  QString bill_says(const QString& serial) {
    return value("select format(现金消费,2) from 账单 where 流水=?", {serial});
  }
  std::unique_ptr<TableOrderWindow> order_window(const QString& table) {
    EXPECT_TRUE(select_floor_table(table));
    return std::make_unique<TableOrderWindow>();
  }
  QString bill_row(const QString& serial) {
    return value("select concat_ws('/',人次,老人,成人,儿童,押金,现金消费,酒水,成老童,餐具,ifnull(清台备注,'')) from 账单 "
                 "where 流水=?",
                 {serial});
  }
};

TEST_F(PaidBillTest, RefundsOfGoodsAreBoundedByWhatTheBillTookAndLowerIt) {
  const auto refund = [&](const char* amount, QString* error) {
    return book_goods_refund(*state().db_connection,
                             {kSerial, "一楼03", amount, "admin", QDateTime(QDate(2026, 12, 12), QTime(19, 1, 2))}, error);
  };
  const QString before = snapshot();
  const struct {
    const char* amount;
    const char* refusal;
  } refused[] = {{"238.01", "退还金额【238.01】超过该账单已收的金额【238.00】，请核对！"},
                 {"abc", "退还金额请填写不小于0的金额，最多两位小数"},
                 {"-5", "退还金额请填写不小于0的金额，最多两位小数"}};
  for (const auto& c : refused) {
    QString error;
    EXPECT_EQ(refund(c.amount, &error), db::Outcome::Refused) << c.amount;
    EXPECT_EQ(error, c.refusal);
  }
  EXPECT_EQ(snapshot(), before);

  QString error;
  ASSERT_EQ(refund("13.50", &error), db::Outcome::Done) << error.toStdString();
  EXPECT_EQ(value("select concat_ws('|',流水,桌号,消费类型,ifnull(收入,'-'),支出,操作员,交班状态,时间,详细时间) from 交班 "
                  "where 消费类型='退还剩余商品'"),
            QString(kSerial) + "|一楼03|退还剩余商品|-|13.50|admin|0|2026-12-12|2026-12-12 19:01:02");
  EXPECT_EQ(bill_says(kSerial), "224.50");
  EXPECT_EQ(shift_says(kSerial), "224.50");

  // A table cleared elsewhere gives nothing back any more.
  ASSERT_TRUE(terminal->run("update 桌台 set 状态='虚席以待',流水='' where 编号=?", {table_id}));
  const QString cleared = snapshot();
  EXPECT_EQ(refund("1", &error), db::Outcome::Refused);
  EXPECT_EQ(error, "该桌台已被其他收银台清台或更改");
  EXPECT_EQ(snapshot(), cleared);
}

// Paying first, the window's rewrite put the undiscounted total back into a paid bill (paid 75.20
// after 8.0折, then 4.50 more, then 20 returned: the bill read 73.50 while the shift held 59.70).
TEST_F(PaidBillTest, APaidBillKeepsWhatItsShiftRowsSayThroughDiscountSecondConsumptionRefundAndClearing) {
  const QString table = table_of("一楼05");

  // First visit: two adults, 76 + tableware 4 + deposit 20 = 100.00; 8.0折 of the 80 consumed.
  auto first = order_window(table);
  Ui::TableOrderWindow* f = first->form();
  f->成人加按钮->click();
  f->成人加按钮->click();
  EXPECT_EQ(f->后结算_合计标签->text(), "100.00");
  const QString serial = first->serial();
  answers->expect_dialog("CheckoutWindow", [this](QDialog& d) {
    auto& w = static_cast<CheckoutWindow&>(d);
    w.form()->打折组合框->setCurrentIndex(w.form()->打折组合框->findText("8.0折"));
    EXPECT_EQ(w.form()->结算应收标签->text(), "84.00");  // 64.00 and the deposit, never discounted
    w.form()->结算_金额编辑框->setText("100");
    answers->expect_message("操作成功!实收:100  应收:84.00  找零:16");
    w.on_checkout_collect_clicked();
    return w.result();
  });
  click(f->后结算_结算按钮);
  answers->verify();
  EXPECT_EQ(first->result(), QDialog::Accepted);
  EXPECT_EQ(bill_says(serial), "84.00");

  // Second visit: one more adult is 50.00 of second consumption. Each click rewrites the party,
  // never the money collected.
  auto second = order_window(table);
  Ui::TableOrderWindow* s = second->form();
  s->成人加按钮->click();
  EXPECT_EQ(s->后结算_合计标签->text(), "150.00");
  EXPECT_EQ(s->后结算_本次消费编辑框->text(), "50.00");
  EXPECT_EQ(bill_row(serial), "3//3//30.00/84.00/0.00/114.00/6.00/");
  answers->expect_dialog("SecondConsumptionWindow", [this](QDialog& d) {
    auto& w = static_cast<SecondConsumptionWindow&>(d);
    EXPECT_EQ(w.form()->结算应收标签->text(), "50.00");
    w.form()->结算_金额编辑框->setText("50");
    answers->expect_message("二次消费成功");
    w.on_second_pay_collect_clicked();
    return w.result();
  });
  click(s->开台_退保按钮);  // 保存
  answers->verify();
  EXPECT_EQ(second->result(), QDialog::Accepted);
  // What was just booked is not due again.
  EXPECT_EQ(s->后结算_本次消费编辑框->text(), "0.00");
  EXPECT_EQ(bill_says(serial), "134.00");

  // Third visit: the third adult leaves (50.00 back), then the table is cleared returning 20.
  auto third = order_window(table);
  Ui::TableOrderWindow* t = third->form();
  t->成人减按钮->click();
  EXPECT_EQ(t->后结算_本次消费编辑框->text(), "-50.00");
  answers->expect_message("退还商品成功");
  answers->expect_dialog("ClearTableWindow", [this](QDialog& d) {
    auto& w = static_cast<ClearTableWindow&>(d);
    EXPECT_EQ(w.form()->清台编辑框->text(), "20.00");
    answers->expect_message("操作成功");
    w.on_clear_table_confirm_clicked();
    return w.result();
  });
  click(t->按钮EX3);
  answers->verify();
  EXPECT_EQ(third->result(), QDialog::Accepted);

  EXPECT_EQ(value("select group_concat(concat_ws(':',消费类型,ifnull(收入,''),ifnull(支出,'')) order by id) from 交班 "
                  "where 流水=?",
                  {serial}),
            "消费金额:84.00:,二次消费金额:50.00:,退还剩余商品::50.00,返还押金::20.00");
  EXPECT_EQ(shift_says(serial), "64.00");
  EXPECT_EQ(bill_says(serial), "64.00");
  EXPECT_EQ(value("select 清台备注 from 账单 where 流水=?", {serial}), "清台返还押金：20.00 | 最终合计：64.00");
}

// A second consumption paid on the way to a clearing that was then given up: the window went on
// measuring from the table as clicked, and the next 保存 charged the same persons again.
TEST_F(PaidBillTest, WhatWasPaidOnTheWayToAClearingGivenUpIsNotDueAgain) {
  // Two adults at the bill's own prices: 76 + tableware 4 + deposit 20.
  ASSERT_TRUE(terminal->run("update 账单 set 人次='2',老人='0',成人='2',儿童='0',成老童='76.00',餐具='4.00',押金='20.00',"
                            "酒水='0.00',锅底='0',时间段='28-38-18' where 流水=?",
                            {kSerial}));
  auto window = order_window(table_id);
  Ui::TableOrderWindow* f = window->form();
  f->成人加按钮->click();
  const QString due = f->后结算_本次消费编辑框->text();
  ASSERT_NE(due, "0.00");
  answers->expect_dialog("SecondConsumptionWindow", [due](QDialog& d) {
    auto& w = static_cast<SecondConsumptionWindow&>(d);
    w.form()->结算_金额编辑框->setText(due);
    w.on_second_pay_collect_clicked();
    return w.result();
  });
  answers->expect_message("二次消费成功");
  answers->expect_dialog("ClearTableWindow", [](QDialog& d) {
    d.reject();
    return int(QDialog::Rejected);
  });
  click(f->按钮EX3);
  answers->verify();
  ASSERT_NE(window->result(), QDialog::Accepted) << "the clearing was given up";
  EXPECT_EQ(f->后结算_本次消费编辑框->text(), "");
  f->成人减按钮->click();
  f->成人加按钮->click();
  EXPECT_EQ(f->后结算_本次消费编辑框->text(), "0.00");
  click(f->开台_退保按钮);  // 保存: nothing is due
  EXPECT_EQ(window->result(), QDialog::Accepted);
  EXPECT_EQ(value("select count(*) from 交班 where 消费类型='二次消费金额'"), "1");
  EXPECT_EQ(bill_says(kSerial), shift_says(kSerial));
}

// A window left open while another terminal cleared or moved the table wrote its stale figures
// back over the bill: 现金消费, 押金 and 人次 came back, the returned deposit was gone.
TEST_F(PaidBillTest, AStaleWindowIsRefusedAndBooksNothingWhenTheTableWasClearedOrMovedElsewhere) {
  for (const bool move : {false, true}) {
    SCOPED_TRACE(move ? "moved" : "cleared");
    ASSERT_TRUE(terminal->run("update 桌台 set 状态='使用中',流水=?,时间=? where 编号=?", {kSerial, kOpenTime, table_id}));
    auto window = order_window(table_id);
    Ui::TableOrderWindow* f = window->form();
    if (move) {
      const TablePanel from{table_id, "一楼03", kSerial, kOpenTime, "使用中", "238.00"};
      ASSERT_EQ(move_table(*terminal, {from, table_of("一楼04"), "一楼04"}), db::Outcome::Done);
    } else {
      const ClearTableRequest r{clearing_order(), "100", "admin", QDateTime::currentDateTime()};
      ASSERT_EQ(clear_table(*terminal, r), db::Outcome::Done);
    }
    const QString after = snapshot();
    answers->expect_message(kPaidBillTableChanged);
    f->成人加按钮->click();
    answers->verify();
    EXPECT_EQ(snapshot(), after);
    // Leaving books nothing: the second consumption the stale window shows can never be paid.
    click(f->开台_退保按钮);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(snapshot(), after);
  }
  // The party now sits at 一楼04: its own window rewrites the party, never the money.
  auto moved = order_window(table_of("一楼04"));
  moved->form()->成人加按钮->click();
  EXPECT_EQ(value("select concat_ws('/',桌号,成人,现金消费) from 账单 where 流水=?", {kSerial}), "一楼04/1/138");
}

}  // namespace
