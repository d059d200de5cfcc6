/*
 * Runs collect_checkout against a real database shared by two connections, then reads back the 账单,
 * 桌台, 交班, 会员 and 刷新 rows it touched. Each test builds a CheckoutAmounts, turns it into a
 * CheckoutPayment, and collects either paying later on the open bill or paying first on a free
 * table. Further cases show that a stale or concurrent collect, a change made by the other
 * connection, or a failing write all end in Refused or Failed. In those cases no row changes and
 * no transaction is left open.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/database/schema_upgrade.h"
#include "frontdesk/stores/checkout_collect.h"
#include "test_db.h"
#include "test_helpers.h"

namespace {

// One serial ties the 桌台 row, the 账单 row and the reservation together in every test.
const QString kSerial = "20261212183005";

// Two terminals on one fresh database with a table, its open bill (238.00 with 100.00 deposit)
// and a member.
class CheckoutCollect : public ::testing::Test {
 protected:
  void SetUp() override {
    database = std::make_unique<TestDatabase>();
    first = database->connect();
    second = database->connect();
    ASSERT_TRUE(first && second);
    // An empty string from upgrade_schema is the success result; any text is an error and stops
    // the test.
    ASSERT_EQ(upgrade_schema(first.get()), "");
    // Table 一楼03 is in use and holds kSerial; 一楼04 is free, with an empty 流水 and the time value a
    // free table has. The clearing test below expects 一楼03 to return to exactly these values.
    ASSERT_TRUE(first->run("insert into 桌台 (桌号,区位,状态,时间,流水) values ('一楼03','一区','使用中',"
                           "'2026年12月12日18时30分05秒',?), ('一楼04','一区','虚席以待','100年1月1日','')",
                           {kSerial}));
    table_id = first_value(*first, "select 编号 from 桌台 where 桌号='一楼03'");
    free_table_id = first_value(*first, "select 编号 from 桌台 where 桌号='一楼04'");
    // The open bill is unsettled (结算 '0'), with 238.00 and a 100.00 deposit, matching the amounts
    // the tests compute with CheckoutAmounts.
    ASSERT_TRUE(first->run("insert into 账单 (流水,桌号,人次,押金,现金消费,操作员,交班状态,时间,结算) "
                           "values (?,'一楼03','3','100.00','238.00','收银员','0','2026-12-12','0')",
                           {kSerial}));
    // The member starts at 10.50 points and 3 visits, so each settled meal shows as 10.50 plus the
    // charged amount.
    ASSERT_TRUE(first->run("insert into 会员 (卡号,姓名,消费积分,消费次数) values ('8800123','张三',10.50,3)"));
    member_id = first_value(*first, "select id from 会员");
  }

  // The table name is picked by comparing the id, so the same helper serves the open table and the
  // free one. period_prices comes out joined as "28-38-18", and the empty hotpot_amount is stored
  // as "0.00".
  CheckoutBill bill(const QString& table) const {
    CheckoutBill b;
    b.labels.table_name = table == table_id ? "一楼03" : "一楼04";
    b.labels.serial = kSerial;
    b.labels.total = "238.00";
    b.labels.deposit = "100.00";
    b.labels.tableware = "6.00";
    b.labels.goods_amount = "40.00";
    b.labels.persons_amount = "92.00";
    b.labels.hotpot_amount = "";
    b.table_id = table;
    b.elder_input = "1";
    b.adult_input = "1";
    b.child_input = "1";
    b.person_count = "3";
    b.custom_deposit = "100";
    b.period_prices = {"28", "38", "18"};
    return b;
  }
  // The remark always says 200 was received and a 9.0 discount was applied, whatever the amounts.
  // It therefore only has to match what the test reads back, not the discount actually taken. The
  // fixed now sets the dates stored in 交班, 账单 and the table time.
  CheckoutPayment payment(const CheckoutAmounts& a, const QString& member = {}) const {
    CheckoutPayment p;
    p.receivable = a.receivable().to_text();
    p.charged = a.charged();
    // Received 200 against 124.20 gives the 75.80 change expected in the first test.
    p.remark = checkout_remark(a, "200", a.receivable().to_text(), "9.0折");
    p.operator_name = "收银员";
    p.member_id = member;
    p.now = QDateTime(QDate(2026, 12, 12), QTime(19, 5, 7));
    return p;
  }
  // Reads the first column of the first row through the first connection, as text.
  QString count(const QString& sql) { return first_value(*first, sql); }

  std::unique_ptr<TestDatabase> database;
  std::unique_ptr<db::Connection> first, second;
  QString table_id, free_table_id, member_id;
};

}  // namespace

TEST_F(CheckoutCollect, AfterTheMealSettlesTheBillFreesTheTableAndBooksIncomeAndPoints) {
  CheckoutAmounts a(ConsumptionMode::PayLater, Money::from_text("238"), Money::from_text("100"));
  a.apply_discount(9);
  const CollectResult r = collect_checkout(*first, ConsumptionMode::PayLater, bill(table_id), payment(a, member_id));
  ASSERT_EQ(r.outcome, db::Outcome::Done) << r.error;

  auto row = first->query("select * from 账单 where 流水=?", {kSerial});
  ASSERT_TRUE(row && row->size() == 1);
  const db::Row& b = row->rows.front();
  EXPECT_EQ(b["现金消费"], "124.20");
  EXPECT_EQ(b["结算"], "1");
  EXPECT_EQ(b["押金"], "0.00");
  EXPECT_EQ(b["消费类型"], "现金结算");
  EXPECT_EQ(b["交班状态"], "0");
  EXPECT_EQ(b["操作员"], "收银员");
  EXPECT_EQ(b["备注"], "应收：138.00 | 顾客实付：200.00 | 找零：75.80 |  优惠后：124.20 |  打折标准：9.0折");

  auto t = first->query("select * from 桌台 where 编号=?", {table_id});
  EXPECT_EQ(t->first("状态"), "虚席以待");
  EXPECT_EQ(t->first("流水"), "");
  EXPECT_EQ(t->first("时间"), "100年1月1日");

  auto shift = first->query("select * from 交班");
  ASSERT_EQ(shift->size(), 1);
  const db::Row& s = shift->rows.front();
  EXPECT_EQ(s["流水"], kSerial);
  EXPECT_EQ(s["桌号"], "一楼03");
  EXPECT_EQ(s["消费类型"], "消费金额");
  EXPECT_EQ(s["收入"], "124.20");
  EXPECT_EQ(s["操作员"], "收银员");
  EXPECT_EQ(s["交班状态"], "0");
  EXPECT_EQ(s["时间"], "2026-12-12");
  EXPECT_EQ(s["详细时间"], "2026-12-12 19:05:07");

  EXPECT_EQ(count("select 消费积分 from 会员"), "134.70");
  EXPECT_EQ(count("select 消费次数 from 会员"), "4");
  // The counter moves once per collect, so other terminals can tell that something changed.
  EXPECT_EQ(count("select 刷新 from 刷新 where id=1"), "2");
}

TEST_F(CheckoutCollect, ASecondTerminalSettlingTheSameBillIsRefusedAndWritesNothing) {
  // No discount on the first collect, so it books 138.00 and the member reaches 10.50 + 138 =
  // 148.50. These are the values the refused second collect must leave in place.
  CheckoutAmounts a(ConsumptionMode::PayLater, Money::from_text("238"), Money::from_text("100"));
  // Both terminals opened their checkout on the same bill; the first one collects.
  ASSERT_EQ(collect_checkout(*first, ConsumptionMode::PayLater, bill(table_id), payment(a, member_id)).outcome,
            db::Outcome::Done);
  // The second terminal asks for a different amount, so any write it made would show in the bill.
  a.apply_discount(5);
  const CollectResult r = collect_checkout(*second, ConsumptionMode::PayLater, bill(table_id), payment(a, member_id));
  EXPECT_EQ(r.outcome, db::Outcome::Refused);
  EXPECT_FALSE(r.error.isEmpty());
  EXPECT_EQ(count("select count(*) from 交班"), "1");
  EXPECT_EQ(count("select 现金消费 from 账单"), "138.00");
  EXPECT_EQ(count("select 消费积分 from 会员"), "148.50");
  EXPECT_EQ(count("select 消费次数 from 会员"), "4");
  EXPECT_EQ(count("select 刷新 from 刷新 where id=1"), "2");
}

TEST_F(CheckoutCollect, AnyFailureOrChangeElsewhereLeavesEverythingAsItWas) {
  struct Case {
    const char* name;
    QString sql;  // what happens on the server before the collect
    db::Outcome outcome;
  } cases[] = {
      {"the shift insert fails",
       "create trigger 交班_拒绝 before insert on 交班 for each row signal sqlstate '45000' set message_text='拒绝'",
       db::Outcome::Failed},
      {"the table was moved to another bill", "update 桌台 set 流水='20261212190000' where 桌号='一楼03'",
       db::Outcome::Refused},
      {"the member was deleted", "delete from 会员", db::Outcome::Refused},
      {"the change counter cannot be written",
       "create trigger 刷新_拒绝 before update on 刷新 for each row signal sqlstate '45000' set message_text='拒绝'",
       db::Outcome::Failed},
  };
  // Each case calls SetUp again, which replaces the database with a fresh one, so no case sees
  // another's trigger or changes.
  for (const Case& c : cases) {
    SetUp();
    // The change is made by the second connection before the first collects. It stands in for a
    // trigger that makes a write fail, or for another terminal moving the table or deleting the
    // member.
    ASSERT_TRUE(second->run(c.sql)) << second->last_error();
    // Read after the change, because a case may itself alter these values (a moved table's serial,
    // or points gone with the member).
    const QString table_serial = count("select 流水 from 桌台 where 桌号='一楼03'");
    const QString points = count("select 消费积分 from 会员");
    CheckoutAmounts a(ConsumptionMode::PayLater, Money::from_text("238"), Money::from_text("100"));
    const CollectResult r = collect_checkout(*first, ConsumptionMode::PayLater, bill(table_id), payment(a, member_id));
    // A stale table or a missing member gives Refused; a statement the server rejects gives
    // Failed.
    EXPECT_EQ(r.outcome, c.outcome) << c.name << ": " << r.error;
    // Whatever the outcome, the transaction must be ended, so no row stays locked on the first
    // connection.
    EXPECT_FALSE(first->in_transaction()) << c.name;
    EXPECT_EQ(count("select 结算 from 账单"), "0") << c.name;
    EXPECT_EQ(count("select 现金消费 from 账单"), "238.00") << c.name;
    // An untouched bill has an empty remark, which shows the update was rolled back along with the
    // others.
    EXPECT_EQ(count("select 备注 from 账单"), "") << c.name;
    EXPECT_EQ(count("select 状态 from 桌台 where 桌号='一楼03'"), "使用中") << c.name;
    EXPECT_EQ(count("select 流水 from 桌台 where 桌号='一楼03'"), table_serial) << c.name;
    EXPECT_EQ(count("select count(*) from 交班"), "0") << c.name;
    EXPECT_EQ(count("select 消费积分 from 会员"), points) << c.name;
    EXPECT_EQ(count("select 刷新 from 刷新 where id=1"), "1") << c.name;
  }
}

TEST_F(CheckoutCollect, PayingFirstInsertsTheSettledBillAndClaimsTheTableOnce) {
  // Paying first there is no open bill yet; the collect itself inserts one.
  ASSERT_TRUE(first->run("delete from 账单"));
  CheckoutAmounts a(ConsumptionMode::PayFirst, Money::from_text("238"), Money::from_text("100"));
  a.apply_discount(9);
  CheckoutPayment pay = payment(a, member_id);
  const CollectResult r = collect_checkout(*first, ConsumptionMode::PayFirst, bill(free_table_id), pay);
  ASSERT_EQ(r.outcome, db::Outcome::Done) << r.error;

  auto row = first->query("select * from 账单");
  ASSERT_EQ(row->size(), 1);
  const db::Row& b = row->rows.front();
  // Paying first, 现金消费 is the full receivable 100 + 124.20 = 224.20 and the deposit stays 100.00.
  // 时间段 joins the period prices with '-'. The remark is compared to the text the payment carried.
  const QStringList expected = {
      "流水", kSerial, "桌号", "一楼04", "人次", "3", "老人", "1", "成人", "1", "儿童", "1", "押金", "100.00",
      "现金消费", "224.20", "操作员", "收银员", "交班状态", "0", "时间", "2026-12-12", "餐具", "6.00", "酒水",
      "40.00", "成老童", "92.00", "自定义押金", "100", "结算", "1", "时间段", "28-38-18", "详细时间",
      "2026-12-12 19:05:07", "锅底", "0.00", "备注", pay.remark};
  for (int i = 0; i < expected.size(); i += 2) EXPECT_EQ(b[expected[i]], expected[i + 1]) << expected[i];

  auto t = first->query("select * from 桌台 where 编号=?", {free_table_id});
  EXPECT_EQ(t->first("状态"), "使用中");
  EXPECT_EQ(t->first("流水"), kSerial);
  // Claiming the table writes the payment time in the table's own date format.
  EXPECT_EQ(t->first("时间"), "2026年12月12日19时05分07秒");
  EXPECT_EQ(count("select 收入 from 交班"), "224.20");
  // Points are earned on the meal, not on the deposit that is refunded at clearing.
  EXPECT_EQ(count("select 消费积分 from 会员"), "134.70");

  // A stale second terminal paying first for the same table is refused: the table is open.
  const CollectResult again = collect_checkout(*second, ConsumptionMode::PayFirst, bill(free_table_id), pay);
  // The first collect left the table in use, so a second pay-first on the same table is refused.
  // No second bill, shift row or visit is added.
  EXPECT_EQ(again.outcome, db::Outcome::Refused);
  EXPECT_EQ(count("select count(*) from 账单"), "1");
  EXPECT_EQ(count("select count(*) from 交班"), "1");
  EXPECT_EQ(count("select 消费次数 from 会员"), "4");
}

TEST_F(CheckoutCollect, PayingFirstForAnOrderTakenBackIsRefused) {
  // The window reserved the serial; its reservation was then given back as a dead terminal's,
  // and the goods of the order with it.
  ASSERT_TRUE(first->run("delete from 账单"));
  CheckoutBill b = bill(free_table_id);
  // The bill says its serial was reserved, but no 流水预留 row holds it for this terminal, so the
  // collect is refused and writes nothing.
  b.reserved = true;
  CheckoutAmounts a(ConsumptionMode::PayFirst, Money::from_text("238"), Money::from_text("100"));
  const CollectResult r = collect_checkout(*first, ConsumptionMode::PayFirst, b, payment(a));
  EXPECT_EQ(r.outcome, db::Outcome::Refused);
  EXPECT_TRUE(r.error.contains("收回")) << r.error;
  EXPECT_EQ(count("select count(*) from 账单"), "0");
  EXPECT_EQ(count("select count(*) from 交班"), "0");
  EXPECT_EQ(count("select 状态 from 桌台 where 编号=" + free_table_id), "虚席以待");

  // Still held by this terminal, it is paid.
  ASSERT_TRUE(first->run("insert into 流水预留 (流水,终端,启动) values (?,?,0)", {kSerial, first->alive_lock()}));
  EXPECT_EQ(collect_checkout(*first, ConsumptionMode::PayFirst, b, payment(a)).outcome, db::Outcome::Done);
}

TEST_F(CheckoutCollect, PayingFirstTwiceForOneSerialIsRefusedEvenOnAFreeTable) {
  // The bill of this serial exists already (the table was cleared meanwhile).
  ASSERT_TRUE(first->run("update 桌台 set 状态='虚席以待',流水='' where 编号=?", {table_id}));
  CheckoutAmounts a(ConsumptionMode::PayFirst, Money::from_text("238"), Money::from_text("100"));
  const CollectResult r = collect_checkout(*first, ConsumptionMode::PayFirst, bill(table_id), payment(a));
  EXPECT_EQ(r.outcome, db::Outcome::Refused);
  EXPECT_EQ(count("select count(*) from 账单"), "1");
  EXPECT_EQ(count("select 状态 from 桌台 where 桌号='一楼03'"), "虚席以待");
  EXPECT_EQ(count("select count(*) from 交班"), "0");
}

TEST_F(CheckoutCollect, TypedTextIsStoredAsTyped) {
  CheckoutAmounts a(ConsumptionMode::PayLater, Money::from_text("238"), Money::from_text("100"));
  CheckoutPayment pay = payment(a);
  // A quote and a trailing backslash in the operator, and SQL text in the table name, must come
  // back character for character. That shows the values reach the database as bound parameters.
  pay.operator_name = "O'Neil\\";
  CheckoutBill b = bill(table_id);
  b.labels.table_name = "桌'; drop table 交班; --";
  ASSERT_EQ(collect_checkout(*first, ConsumptionMode::PayLater, b, pay).outcome, db::Outcome::Done);
  EXPECT_EQ(count("select 操作员 from 账单"), "O'Neil\\");
  EXPECT_EQ(count("select 桌号 from 交班"), "桌'; drop table 交班; --");
  // An empty member_id leaves the member's visit count at 3.
  EXPECT_EQ(count("select count(*) from 会员 where 消费次数=3"), "1") << "no member held, none touched";
}
