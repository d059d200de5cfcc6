/*
 * Tests clearing a table in three layers. clear_table_figures and clear_amount_refusal turn a
 * typed refund into a final amount and a remark. The clear_table store call frees the table,
 * rewrites the bill and adds one refund shift row. The ClearTableWindow proposes the deposit and
 * confirms on Enter or on its button. The fixture reuses OpenTableTest's open bill of 238.00 with
 * a 100.00 deposit, and every refusal or failure is checked against a whole-database snapshot.
 */
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "frontdesk/payment/clear_table_window.h"
#include "frontdesk/stores/clear_table.h"
#include "open_table_fixture.h"
#include "ui_ClearTableWindow.h"

namespace {

// The final amount is what was taken minus what is returned (238 − 60 = 178); final_amount drops
// trailing zeros while the remark keeps two decimals.
TEST(ClearTableFigures, FinalAmountAndRemarkFromTheAmountReturned) {
  const Money took = Money::from_text("238.00");
  struct Case {
    const char* returned;
    const char* final_amount;
    const char* remark;
  } cases[] = {
      {"100.00", "138", "清台返还押金：100.00 | 最终合计：138.00"},
      {"100", "138", "清台返还押金：100.00 | 最终合计：138.00"},
      {"60", "178", "清台返还押金：60.00 | 最终合计：178.00"},
      {"0", "238", "清台返还押金：0.00 | 最终合计：238.00"},
      {".5", "237.5", "清台返还押金：0.50 | 最终合计：237.50"},
      {"238", "0", "清台返还押金：238.00 | 最终合计：0.00"},  // more than the deposit, within what was taken
  };
  // Each accepted text yields figures; a null result would stop the case before its fields are
  // read.
  for (const Case& c : cases) {
    const auto f = clear_table_figures(took, c.returned);
    ASSERT_TRUE(f) << c.returned;
    EXPECT_EQ(f->final_amount, c.final_amount) << c.returned;
    EXPECT_EQ(f->remark, c.remark) << c.returned;
  }
  // Refused: empty text, letters, an exponent, three decimals, a unit, a leading space, hex, a
  // comma, a lone dot, a negative, and anything above 238.00.
  for (const char* refused : {"", "abc", "1e3", "1.234", "10元", " 5", "0x10", "1,5", ".", "-10", "238.01", "500"})
    EXPECT_FALSE(clear_table_figures(took, refused)) << refused;
  EXPECT_EQ(clear_amount_refusal(""), "请输入要返还的金额");
  EXPECT_EQ(clear_amount_refusal("-10"), "应退押金请填写不小于0的金额，最多两位小数");
  // clear_amount_refusal checks only the format, so 500 passes here; the bound against the bill is
  // enforced by clear_table.
  EXPECT_EQ(clear_amount_refusal("500"), "") << "what the bill took is the server's to say";
}

class ClearTableTest : public OpenTableTest {
 protected:
  ClearTableOrder order() const { return clearing_order(); }
  ClearTableRequest request(const QString& returned) const {
    // A fixed clearing time, so the refund shift row's date reads 2026-12-12.
    return {order(), returned, "admin", QDateTime(QDate(2026, 12, 12), QTime(21, 0, 5))};
  }
  std::unique_ptr<ClearTableWindow> open_window() {
    auto w = std::make_unique<ClearTableWindow>(order());
    w->show();
    return w;
  }
  // A cleared table is free, the bill's cash is the final amount with the deposit emptied, and
  // there is exactly one 返还押金 shift row with serial, table, expense, operator and status 0.
  void expect_cleared(const QString& returned, const QString& final_amount) {
    EXPECT_EQ(value("select concat_ws('|',状态,流水,时间) from 桌台 where 编号=?", {table_id}), "虚席以待||100年1月1日");
    EXPECT_EQ(value("select concat_ws('|',现金消费,押金,清台备注) from 账单 where 流水=?", {kSerial}),
              final_amount + "||" + clear_table_figures(Money::from_text("238.00"), returned)->remark);
    EXPECT_EQ(value("select count(*) from 交班 where 消费类型='返还押金'"), "1");
    EXPECT_EQ(value("select concat_ws('|',流水,桌号,支出,操作员,交班状态) from 交班 where 消费类型='返还押金'"),
              QString(kSerial) + "|一楼03|" + returned + "|admin|0");
  }
};

TEST_F(ClearTableTest, ClearingFreesTheTableWritesTheBillAndTheExpenseOnce) {
  // Refunding 60 of 238.00 leaves 178.
  ASSERT_EQ(clear_table(*state().db_connection, request("60")), db::Outcome::Done);
  expect_cleared("60", "178");
  EXPECT_EQ(value("select 时间 from 交班 where 消费类型='返还押金'"), "2026-12-12");
  EXPECT_EQ(value("select 刷新 from 刷新"), "2");

  // The other terminal's stale window cannot refund again.
  const QString after = snapshot();
  QString error;
  // The table is already free, so a second clearing from the other connection is refused and
  // writes nothing.
  EXPECT_EQ(clear_table(*terminal, request("100"), &error), db::Outcome::Refused);
  EXPECT_EQ(snapshot(), after);
}

// Clearing used to pay out any amount typed: 500 on a deposit of 100 left 现金消费 -21.
TEST_F(ClearTableTest, ARefundAboveWhatTheBillTookIsRefusedAndAboveTheDepositWithinItIsNot) {
  // Each refused refund must leave the whole database unchanged and set the given message.
  const QString before = snapshot();
  const struct {
    const char* returned;
    const char* refusal;
  } refused[] = {{"500", "应退押金【500.00】超过该账单已收的金额【238.00】，请核对！"},
                 {"238.01", "应退押金【238.01】超过该账单已收的金额【238.00】，请核对！"},
                 {"-10", "应退押金请填写不小于0的金额，最多两位小数"},
                 {"abc", "应退押金请填写不小于0的金额，最多两位小数"}};
  for (const auto& c : refused) {
    QString error;
    EXPECT_EQ(clear_table(*state().db_connection, request(c.returned), &error), db::Outcome::Refused) << c.returned;
    EXPECT_EQ(error, c.refusal);
    EXPECT_EQ(snapshot(), before) << c.returned;
  }
  // What a second-consumption payment brought in may be paid back too.
  ASSERT_TRUE(terminal->run("insert into 交班 (流水,消费类型,收入) values (?,'二次消费金额','12.00')", {kSerial}));
  // The 12.00 income row raises what the bill took to 250.00, so refunding 250 passes and leaves
  // the cash at 0.
  ASSERT_EQ(clear_table(*state().db_connection, request("250")), db::Outcome::Done);
  EXPECT_EQ(value("select concat_ws('|',现金消费,清台备注) from 账单 where 流水=?", {kSerial}),
            "0|清台返还押金：250.00 | 最终合计：0.00");
}

TEST_F(ClearTableTest, ClearingDropsOnlyThisBillsPendingLines) {
  // The bill's own pending lines could never be paid once its table is free; another bill's stay.
  ASSERT_EQ(clear_table(*state().db_connection, request("100")), db::Outcome::Done);
  // Only the other bill's pending line, 雪碧, remains.
  EXPECT_EQ(value("select group_concat(concat_ws('/',名称,自动编号)) from 二消表"), "雪碧/20261212170000");
}

TEST_F(ClearTableTest, ATableMovedElsewhereOrAFailingExpenseWritesNothing) {
  const QString before = snapshot();
  // The party was moved away on another terminal: this table no longer holds the bill.
  ASSERT_TRUE(terminal->run("update 桌台 set 流水='',状态='虚席以待' where 编号=?", {table_id}));
  const QString moved = snapshot();
  // The table no longer carries kSerial, so the clearing is refused.
  EXPECT_EQ(clear_table(*state().db_connection, request("100")), db::Outcome::Refused);
  EXPECT_EQ(snapshot(), moved);
  ASSERT_TRUE(terminal->run("update 桌台 set 流水=?,状态='使用中' where 编号=?", {kSerial, table_id}));
  // Makes the shift-row insert fail, so the clearing fails; an unchanged snapshot shows the table
  // and bill writes were undone too.
  fail_shift_inserts();
  EXPECT_EQ(clear_table(*state().db_connection, request("100")), db::Outcome::Failed);
  EXPECT_EQ(snapshot(), before);
}

// The checks travel in one packet with the writes and are made before the COMMIT, which carries
// the bill's figures: the clearing is two round trips, and a bill gone meanwhile writes nothing.
TEST_F(ClearTableTest, ClearingIsTwoRoundTripsAndABillGoneMeanwhileWritesNothing) {
  // Renaming the bill's serial makes the bill vanish for this clearing, which is refused with
  // 该账单已不存在.
  ASSERT_TRUE(terminal->run("update 账单 set 流水='gone' where 流水=?", {kSerial}));
  const QString before = snapshot();
  QString error;
  EXPECT_EQ(clear_table(*state().db_connection, request("100"), &error), db::Outcome::Refused);
  EXPECT_EQ(error, "该账单已不存在");
  EXPECT_EQ(snapshot(), before);
  ASSERT_TRUE(terminal->run("update 账单 set 流水=? where 流水='gone'", {kSerial}));
  // The round-trip counter is read before and after, so the difference counts this clearing alone.
  const std::uint64_t trips = state().db_connection->round_trips();
  ASSERT_EQ(clear_table(*state().db_connection, request("60")), db::Outcome::Done);
  EXPECT_EQ(state().db_connection->round_trips() - trips, 2u);
  expect_cleared("60", "178");
}

TEST_F(ClearTableTest, WindowProposesTheDepositAndEnterConfirmsOnce) {
  // With this print setting, clearing prints two pages.
  state().settings_row.打印 = "否|1|否|1|是|2";
  auto w = open_window();
  Ui::ClearTableWindow* f = w->form();
  EXPECT_EQ(w->windowTitle(), "清台返回押金窗口");
  // The deposit is shown and also proposed as the amount to return.
  EXPECT_EQ(f->标签EX19->text(), "100.00");
  EXPECT_EQ(f->清台编辑框->text(), "100.00");

  // A release without its press (the Enter that confirmed a message above) does nothing.
  QTest::keyRelease(f->清台编辑框, Qt::Key_Return);
  EXPECT_FALSE(w->cleared());
  answers->expect_message("操作成功");
  QTest::keyClick(f->清台编辑框, Qt::Key_Return);
  QTest::keyClick(f->清台编辑框, Qt::Key_Return);
  answers->verify();
  EXPECT_TRUE(w->cleared());
  EXPECT_EQ(w->result(), QDialog::Accepted);
  expect_cleared("100.00", "138");
  ASSERT_EQ(printer->pages().size(), 2);
  // The first line carries the table, the final amount and the amount returned.
  EXPECT_EQ(printer->pages()[0].value(0), "一楼03 138.00 100.00");
}

TEST_F(ClearTableTest, WindowRefusalsAndFailuresLeaveEverythingAndPrintingOffStillClears) {
  const QString before = snapshot();
  auto w = open_window();
  Ui::ClearTableWindow* f = w->form();
  const struct {
    const char* typed;
    const char* message;
  } refused[] = {{"", "请输入要返还的金额"},
                 {"abc", "应退押金请填写不小于0的金额，最多两位小数"},
                 {"1e3", "应退押金请填写不小于0的金额，最多两位小数"},
                 {"500", "应退押金【500.00】超过该账单已收的金额【238.00】，请核对！"}};
  for (const auto& c : refused) {
    f->清台编辑框->setText(c.typed);
    answers->expect_message(c.message);
    click(f->按钮EX7);
    answers->verify();
    EXPECT_TRUE(w->isVisible());
  }
  EXPECT_EQ(snapshot(), before);

  // A failing shift insert shows 操作失败 with the server's error, and the window stays open.
  fail_shift_inserts();
  f->清台编辑框->setText("0");
  answers->expect_message("操作失败\nshift insert refused by test");
  click(f->按钮EX7);
  answers->verify();
  EXPECT_FALSE(w->cleared());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(snapshot(), before);

  // Dropping the trigger ends the failing inserts, so the same "0" now clears and the final amount
  // stays 238.
  ASSERT_TRUE(terminal->run("drop trigger 交班_失败"));
  answers->expect_message("操作成功");
  click(f->按钮EX7);
  answers->verify();
  expect_cleared("0", "238");
  // Under the fixture's own print setting nothing is printed, yet the clearing still completes.
  EXPECT_TRUE(printer->pages().isEmpty());
}

}  // namespace
