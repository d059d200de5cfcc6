/*
 * Tests the second-consumption payment at three levels: the due and change text helpers,
 * collect_second_pay against the database of OpenTableTest, and SecondConsumptionWindow driven
 * through its form. pending_order supplies the order for 一楼03 under kSerial. snapshot compares the
 * whole database before and after, so each refused or failed path is shown to write nothing. A
 * payment books one shift income row of type 二次消费金额, deletes the serial's lines from 二消表 and, with
 * a member, raises points and visits.
 */
#include <QLabel>
#include <QLineEdit>

#include "frontdesk/payment/second_consumption_window.h"
#include "frontdesk/stores/second_pay.h"
#include "open_table_fixture.h"
#include "ui_SecondConsumptionWindow.h"
#include "widget_helpers.h"

namespace {

TEST(SecondPayAmounts, DueAndChangeAreExact) {
  struct Case {
    const char* this_visit;
    const char* received;
    const char* due;
    const char* change;
  } cases[] = {
      {"35", "50", "35.00", "15"},   {"35", "", "35.00", "-35"},    {"0.3", "0.1", "0.30", "-0.2"},
      {"12.34", "20", "12.34", "7.66"}, {"", "5", "0.00", "5"},
  };
  for (const Case& c : cases) {
    const QString due = second_pay_due_text(c.this_visit);
    EXPECT_EQ(due, c.due) << c.this_visit;
    EXPECT_EQ(second_pay_change_text(c.received, due), c.change) << c.received;
  }
}

class SecondPayTest : public OpenTableTest {
 protected:
  SecondPayOrder order() const { return pending_order(); }
  SecondPayment payment(const QString& member = {}) const {
    // The 35.00 is the income booked; the operator and the fixed time reappear in the shift row.
    return {"35.00", "admin", member, QDateTime(QDate(2026, 12, 12), QTime(20, 1, 2))};
  }
  std::unique_ptr<SecondConsumptionWindow> open_window() {
    auto w = std::make_unique<SecondConsumptionWindow>(order());
    w->show();
    return w;
  }
  QString member_id() { return value("select id from 会员"); }
};

TEST_F(SecondPayTest, APaymentBooksTheIncomeClearsOnlyItsLinesAndCountsTheMember) {
  struct Case {
    bool member;
    const char* points;
    const char* visits;
  } cases[] = {{false, "120.00", "3"}, {true, "155.00", "4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    // Each pass starts with no second-consumption row and the member at 120 points and 3 visits,
    // so both passes check the same increments.
    ASSERT_TRUE(terminal->run("delete from 交班 where 消费类型='二次消费金额'"));
    ASSERT_TRUE(terminal->run("update 会员 set 消费积分=120,消费次数=3"));
    // The first insert runs only when the serial has no lines and the second only when it has
    // exactly one. The fixture's own lines serve the first pass, and both lines are put back for
    // the second pass after the first payment deletes them.
    ASSERT_TRUE(terminal->run("insert into 二消表 (名称,数量,单价,自动编号) select '可乐','2','5.00',? from dual "
                              "where not exists (select 1 from 二消表 where 自动编号=?)",
                              {kSerial, kSerial}));
    ASSERT_TRUE(terminal->run("insert into 二消表 (名称,数量,单价,自动编号) select '啤酒','1','25.00',? from dual "
                              "where (select count(*) from 二消表 where 自动编号=?)=1",
                              {kSerial, kSerial}));
    // With a member, 35.00 adds 35 points (120 to 155) and one visit (3 to 4); without one the
    // member row is unchanged.
    const CollectResult r = collect_second_pay(*state().db_connection, order(), payment(c.member ? member_id() : ""));
    ASSERT_EQ(r.outcome, db::Outcome::Done) << r.error.toStdString();
    EXPECT_EQ(value("select count(*) from 交班 where 消费类型='二次消费金额'"), "1");
    EXPECT_EQ(value("select concat_ws('|',流水,桌号,收入,操作员,交班状态,时间,详细时间) from 交班 where 消费类型='二次消费金额'"),
              QString(kSerial) + "|一楼03|35.00|admin|0|2026-12-12|2026-12-12 20:01:02");
    EXPECT_EQ(value("select count(*) from 二消表 where 自动编号=?", {kSerial}), "0");
    // 雪碧 belongs to another serial, so only the paid serial's lines are deleted.
    EXPECT_EQ(value("select 名称 from 二消表"), "雪碧") << "another bill's line stays";
    EXPECT_EQ(value("select 消费积分 from 会员"), c.points);
    EXPECT_EQ(value("select 消费次数 from 会员"), c.visits);
  }
}

TEST_F(SecondPayTest, TwoTerminalsPayingTheSameLinesOnlyTheFirstWrites) {
  auto other = database->connect();
  // The first payment, made on a second connection, deletes the lines; the same order paid again
  // from this terminal is refused and writes nothing.
  ASSERT_EQ(collect_second_pay(*other, order(), payment()).outcome, db::Outcome::Done);
  const QString after_first = snapshot();
  const CollectResult second = collect_second_pay(*state().db_connection, order(), payment(member_id()));
  EXPECT_EQ(second.outcome, db::Outcome::Refused);
  EXPECT_EQ(snapshot(), after_first) << "the refused payment left nothing behind";

  // A table cleared on another terminal takes no second payment either.
  ASSERT_TRUE(terminal->run("update 桌台 set 状态='虚席以待',流水='' where 流水=?", {kSerial}));
  const QString cleared = snapshot();
  // With the item list emptied, no line can be found missing, so the cleared table is the only
  // condition left under test.
  SecondPayOrder no_lines = order();
  no_lines.labels.items.clear();
  EXPECT_EQ(collect_second_pay(*state().db_connection, no_lines, payment()).outcome, db::Outcome::Refused);
  EXPECT_EQ(snapshot(), cleared);
}

// Every check is made on the one packet's answers before the COMMIT: two round trips in all, and
// a member gone meanwhile writes nothing.
TEST_F(SecondPayTest, APaymentIsTwoRoundTripsAndAMemberGoneMeanwhileWritesNothing) {
  const QString gone = member_id();
  // Shifting every member id by 1000 leaves the id taken before pointing at no member.
  ASSERT_TRUE(terminal->run("update 会员 set id=id+1000"));
  const QString before = snapshot();
  const CollectResult refused = collect_second_pay(*state().db_connection, order(), payment(gone));
  EXPECT_EQ(refused.outcome, db::Outcome::Refused);
  EXPECT_EQ(refused.error, "该会员已不存在");
  EXPECT_EQ(snapshot(), before);
  // The counter is read after the refused call, so only the successful payment's trips are
  // measured.
  const std::uint64_t trips = state().db_connection->round_trips();
  ASSERT_EQ(collect_second_pay(*state().db_connection, order(), payment(member_id())).outcome, db::Outcome::Done);
  EXPECT_EQ(state().db_connection->round_trips() - trips, 2u);
  EXPECT_EQ(value("select count(*) from 交班 where 消费类型='二次消费金额'"), "1");
}

TEST_F(SecondPayTest, WindowShowsTheDueTakesTheKeypadAndAMember) {
  front_desk_state().second_pay_member_id = "99";  // left from an earlier payment
  auto w = open_window();
  Ui::SecondConsumptionWindow* f = w->form();
  EXPECT_EQ(w->windowTitle(), "");
  EXPECT_EQ(front_desk_state().second_pay_member_id, "") << "the member belongs to one payment";
  EXPECT_EQ(f->标签EX5->text(), "【 一楼03 】");
  EXPECT_EQ(f->结算应收标签->text(), "35.00");
  EXPECT_EQ(f->标签EX10->text(), "应收金额： 35.00");
  EXPECT_EQ(f->收银按钮->text(), "二 次 消 费 结 算");
  // No button may be an auto-default, so Return in the amount box presses none.
  for (QPushButton* b : w->findChildren<QPushButton*>()) EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();

  EXPECT_EQ(f->找零标签->text(), "0") << "nothing typed yet, in the format of every change";
  // The keys build 50.5 and the two clear presses bring it back to 50; the amount label follows
  // the box and change is 50 - 35 = 15.
  for (const char* name : {"按钮5", "按钮0", "点按钮", "按钮5", "清除按钮", "清除按钮"})
    click(control<QPushButton>(w.get(), name));
  EXPECT_EQ(f->结算_金额编辑框->text(), "50");
  EXPECT_EQ(f->金额标签EX2->text(), "50");
  EXPECT_EQ(f->找零标签->text(), "15");
  f->结算_金额编辑框->setText("30");
  EXPECT_EQ(f->找零标签->text(), "-5");

  EXPECT_EQ(f->读卡编辑框->text(), "请读卡或输入会员卡号");
  answers->expect_message("请放卡");
  click(f->读卡按钮);
  answers->verify();
  // The card image is zeros except 8800123 written at the start of the card-number block.
  QByteArray card(kCardBlockSize * kCardBlockCount, '\0');
  card.replace(kCardNumberBlock * kCardBlockSize, 7, "8800123");
  reader->put_card(card);
  click(f->读卡按钮);
  EXPECT_EQ(f->读卡编辑框->text(), "8800123");
  EXPECT_EQ(f->姓名标签->text(), "张三");
  EXPECT_EQ(f->积分标签->text(), "120.00");
  EXPECT_EQ(front_desk_state().second_pay_member_id, member_id());
  answers->expect_message("抱歉没有找到该会员！");
  // Text made of quotes is looked up as a card number and matches nothing.
  f->读卡编辑框->setText("' or ''='");
  click(f->查询按钮);
  answers->verify();
  EXPECT_EQ(f->姓名标签->text(), "张三") << "the member found before stays";
}

TEST_F(SecondPayTest, CollectPrintsEachCopyWithThePaidLinesOrNoneAndReturnCollectsNothing) {
  struct Case {
    const char* print;
    int pages;
  } cases[] = {{"否|1|是|2|否|1", 2}, {"否|1|否|2|否|1", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.print);
    // Each pass puts back both lines, since the previous payment deleted them.
    ASSERT_TRUE(terminal->run("delete from 二消表 where 自动编号=?", {kSerial}));
    ASSERT_TRUE(terminal->run("insert into 二消表 (名称,数量,单价,自动编号) values ('可乐','2','5.00',?),('啤酒','1','25.00',?)",
                              {kSerial, kSerial}));
    printer->clear();
    // The cases differ only in the second field: 是 with 2 gives two pages, 否 gives none.
    state().settings_row.打印 = c.print;
    auto w = open_window();
    Ui::SecondConsumptionWindow* f = w->form();
    f->结算_金额编辑框->setFocus();
    QTest::keyClicks(f->结算_金额编辑框, "50");
    // Return in the amount box and Enter on the window must not collect; both lines are still
    // there afterwards.
    QTest::keyClick(f->结算_金额编辑框, Qt::Key_Return);
    QTest::keyClick(w.get(), Qt::Key_Enter);
    EXPECT_FALSE(w->collected()) << "Return never collects";
    EXPECT_EQ(value("select count(*) from 二消表 where 自动编号=?", {kSerial}), "2");

    answers->expect_message("二次消费成功");
    click(f->收银按钮);
    answers->verify();
    EXPECT_TRUE(w->collected());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(value("select count(*) from 二消表 where 自动编号=?", {kSerial}), "0")
        << "the paid lines go also when nothing prints";
    ASSERT_EQ(printer->pages().size(), c.pages);
    for (const QStringList& page : printer->pages()) {
      // The first row holds table, due, received and change: 50 on 35.00 gives 15.
      EXPECT_EQ(page.value(0), "一楼03 35.00 50 15");
      EXPECT_TRUE(page.join("\n").contains("可乐")) << page.join("\n").toStdString();
      EXPECT_TRUE(page.join("\n").contains("啤酒"));
    }
  }
  EXPECT_EQ(value("select count(*) from 交班 where 消费类型='二次消费金额'"), "2");
}

// The payment used to take any amount: 100 typed on 107.00 due was booked as paid.
TEST_F(SecondPayTest, AShortfallOfAYuanOrWhatIsNoAmountIsRefusedWithNothingWritten) {
  const QString before = snapshot();
  auto w = open_window();
  Ui::SecondConsumptionWindow* f = w->form();
  const struct {
    const char* typed;
    const char* message;
  } refused[] = {{"", "您收的金额不对把，请核对！"},
                 {"34", "您收的金额不对把，请核对！"},
                 {"33.99", "您收的金额不对把，请核对！"},
                 {"abc", "实收请填写不小于0的金额，最多两位小数"},
                 {"50元", "实收请填写不小于0的金额，最多两位小数"},
                 {"-50", "实收请填写不小于0的金额，最多两位小数"},
                 {"40.001", "实收请填写不小于0的金额，最多两位小数"}};
  // Two kinds of refusal: an empty amount or one a yuan or more below 35.00, such as 34 or 33.99,
  // and text that is not a non-negative amount with at most two decimals.
  for (const auto& c : refused) {
    f->结算_金额编辑框->setText(c.typed);
    answers->expect_message(c.message);
    click(f->收银按钮);
    answers->verify();
    EXPECT_FALSE(w->collected()) << c.typed;
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(printer->pages().isEmpty());

  // 34.5 is 0.50 short of 35.00, under a yuan, so it is accepted.
  f->结算_金额编辑框->setText("34.5");  // less than a yuan short passes, as at the checkout
  answers->expect_message("二次消费成功");
  click(f->收银按钮);
  answers->verify();
  EXPECT_TRUE(w->collected());
}

TEST_F(SecondPayTest, AFailedOrClosedPaymentWritesNothingAndTheWindowStays) {
  const QString before = snapshot();
  {
    auto w = open_window();
    w->close();
    EXPECT_FALSE(w->collected());
  }
  EXPECT_EQ(snapshot(), before) << "closing writes nothing";

  // With shift inserts failing, a member chosen and printing on, the collect must write nothing,
  // keep the window open and print nothing.
  fail_shift_inserts();
  state().settings_row.打印 = "否|1|是|1|否|1";
  auto w = open_window();
  w->on_second_pay_card_entered();
  w->form()->读卡编辑框->setText("8800123");
  click(w->form()->查询按钮);
  w->form()->结算_金额编辑框->setText("35");
  answers->expect_message_starting("二次消费结算失败，没有写入任何数据：");
  click(w->form()->收银按钮);
  answers->verify();
  EXPECT_FALSE(w->collected());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(printer->pages().isEmpty()) << "nothing prints for a payment not made";
}

}  // namespace
