/*
 * Tests the member store and the points exchange against a real database, with the program's
 * connection as one terminal and a second connection as another. Seeding helpers insert members
 * and goods directly and return their new ids, and value reads one figure back through the
 * program's connection. at_once starts two calls on separate threads together, so that writes from
 * two terminals race. The cases cover member records, card numbers and redemptions, including
 * refusals and a failing record insert.
 */
#include <QDateTime>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "backoffice/stores/member_store.h"
#include "backoffice/stores/points_exchange_store.h"
#include "store_fixture.h"

using namespace members;

namespace {

class MemberStoreTest : public StoreTest {
 protected:
  // The second connection comes from the same database after connect_program and is what the race
  // tests hand to the other thread.
  void SetUp() override {
    StoreTest::SetUp();
    connect_program();
    other = database->connect();
    ASSERT_NE(other, nullptr);
  }
  // The program's own connection, taken from the shared state that connect_program set up.
  db::Connection& conn() { return *state().db_connection; }
  // Seeds 3 visits, 5 redeemed points, the given points and a fixed register date, and returns the
  // new id; the modify test checks these counters survive.
  std::int64_t seed_member(const QString& card, const QString& points = "100", const QString& name = "张三") {
    EXPECT_TRUE(conn().run("insert into 会员 set 卡号=?, 姓名=?, 消费次数=3, 消费积分=?, 已兑积分=5, 注册时间='2014-01-01'",
                           {card, name, points}));
    return static_cast<std::int64_t>(conn().insert_id());
  }
  // Status 1 and stock 5 by default; the reward goods test also seeds 0 and -1 to see them left
  // out.
  std::int64_t seed_goods(const QString& name, const QString& points, const QString& status = "1",
                          const QString& stock = "5") {
    EXPECT_TRUE(conn().run("insert into 商品 set 名称=?, 积分=?, 状态=?, 数量=?", {name, points, status, stock}));
    return static_cast<std::int64_t>(conn().insert_id());
  }
  QString value(const QString& sql, const db::Values& values = {}) { return first_value(conn(), sql, values); }
  // Runs both on their own connection at once, as two terminals would.
  template <typename Fn>
  static void at_once(Fn first, Fn second) {
    // Each thread bumps ready and spins until both have, so neither call starts before the other
    // thread is running.
    std::atomic<int> ready{0};
    auto run = [&ready](Fn fn) {
      ++ready;
      while (ready < 2) std::this_thread::yield();
      fn();
    };
    // Fn is taken by value into each thread, so callers pass two std::function<void()> of one
    // type.
    std::thread a(run, first), b(run, second);
    a.join();
    b.join();
  }
  std::unique_ptr<db::Connection> other;
};

MemberValues member(const QString& card, const QString& name = "李四") {
  return {card, name, "男", "13800000000", "1990-01-01", "110", "普通会员"};
}

TEST_F(MemberStoreTest, AddKeepsTypedTextAndStartsCountersAtZero) {
  // A quote and a backslash in the name must come back unchanged, as typed.
  const WriteOutcome added = add_member(conn(), member("4001", "O'Brien \\ 王"), "2026-12-12");
  ASSERT_EQ(added.result, WriteResult::Done) << added.error.toStdString();
  const auto row = conn().query("select * from 会员 where id=?", {db::Value::integer(added.id)});
  ASSERT_TRUE(row && row->size() == 1);
  const db::Row& r = row->rows.front();
  EXPECT_EQ(r["姓名"], "O'Brien \\ 王");
  EXPECT_EQ(r["卡号"], "4001");
  // Counters start at zero, and the register date is the one passed in.
  EXPECT_EQ(r["消费次数"], "0");
  EXPECT_EQ(r["消费积分"], "0.00");
  EXPECT_EQ(r["已兑积分"], "0.00");
  EXPECT_EQ(r["注册时间"], "2026-12-12");
  EXPECT_EQ(r["会员类型"], "普通会员");

  // The same card again is refused as taken and adds no second row.
  EXPECT_EQ(add_member(conn(), member("4001"), "2026-12-12").result, WriteResult::NumberTaken);
  EXPECT_EQ(value("select count(*) from 会员"), "1");
}

TEST_F(MemberStoreTest, CardNumberLengthCountsGbkBytes) {
  // Lengths are GBK bytes: 16 ASCII digits fit and 17 do not; eight Chinese characters take two
  // bytes each, 16 in all, and one more digit makes 17; an empty number fits.
  const std::pair<const char*, bool> cases[] = {
      {"1234567890123456", true}, {"12345678901234567", false}, {"会员卡号一二三四", true}, {"会员卡号一二三四5", false}, {"", true}};
  for (const auto& [number, fits] : cases) EXPECT_EQ(card_number_fits(QString::fromUtf8(number)), fits) << number;
}

TEST_F(MemberStoreTest, TwoTerminalsAddingOneNumberStoreOneRow) {
  // Five rounds on card numbers 400 to 404, one per round, to give the race several chances.
  for (int round = 0; round < 5; ++round) {
    const QString number = "40" + QString::number(round);
    WriteOutcome a, b;
    at_once(std::function<void()>([&] { a = add_member(conn(), member(number, "甲"), "2026-12-12"); }),
            std::function<void()>([&] { b = add_member(*other, member(number, "乙"), "2026-12-12"); }));
    EXPECT_EQ(value("select count(*) from 会员 where 卡号=?", {number}), "1");
    // Adding the two comparisons counts the Done results, which must be exactly one.
    EXPECT_EQ((a.result == WriteResult::Done) + (b.result == WriteResult::Done), 1)
        << a.error.toStdString() << " / " << b.error.toStdString();
  }
}

TEST_F(MemberStoreTest, ModifyLeavesCountersAndRefusesAnotherMembersNumber) {
  const std::int64_t id = seed_member("123");
  seed_member("555");
  // Points a checkout on another terminal added after the row was clicked stay.
  ASSERT_TRUE(other->run("update 会员 set 消费积分=消费积分+50, 消费次数=消费次数+1 where id=?", {db::Value::integer(id)}));
  MemberValues changed = member("124", "张三丰");
  // Card and name come from the form; visits 3+1 and points 100+50 come from both terminals;
  // redeemed points and register date come from the seed.
  ASSERT_EQ(modify_member(conn(), id, changed).result, WriteResult::Done);
  EXPECT_EQ(value("select concat(卡号,'/',姓名,'/',消费次数,'/',消费积分,'/',已兑积分,'/',注册时间) from 会员 where id=?",
                  {db::Value::integer(id)}),
            "124/张三丰/4/150.00/5.00/2014-01-01");

  // 555 belongs to the second member, so the change is refused and the card stays 124. An id with
  // no row is Gone.
  EXPECT_EQ(modify_member(conn(), id, member("555")).result, WriteResult::NumberTaken);
  EXPECT_EQ(value("select 卡号 from 会员 where id=?", {db::Value::integer(id)}), "124");
  EXPECT_EQ(modify_member(conn(), id + 100, member("777")).result, WriteResult::Gone);
}

TEST_F(MemberStoreTest, DeleteRemovesOnlyTheSelectedMember) {
  const std::int64_t a = seed_member("123");
  // 0123 differs from 123 as text, so deleting it must leave the other row.
  const std::int64_t b = seed_member("0123");
  ASSERT_EQ(delete_member(conn(), b).result, WriteResult::Done);
  EXPECT_EQ(value("select group_concat(id) from 会员"), QString::number(a));
  // A second delete of the same id finds nothing and reports Gone.
  EXPECT_EQ(delete_member(conn(), b).result, WriteResult::Gone);
}

TEST_F(MemberStoreTest, ReplacementNeedsTheOldNumberAndAFreeNewOne) {
  const std::int64_t id = seed_member("123");
  seed_member("900");
  struct Case {
    const char* old_number;
    const char* new_number;
    WriteResult result;
    const char* stored;
  } cases[] = {
      {"0123", "800", WriteResult::Gone, "123"},  // compared as text: 0123 is not 123
      {"123", "900", WriteResult::NumberTaken, "123"},
      {"123", "800", WriteResult::Done, "800"},
      {"123", "801", WriteResult::Gone, "800"},
  };
  // The cases run in order on one member. After the third moves the card to 800, the fourth's old
  // number 123 no longer matches and is Gone.
  for (const Case& c : cases) {
    EXPECT_EQ(replace_member_card(conn(), id, c.old_number, c.new_number).result, c.result) << c.new_number;
    EXPECT_EQ(value("select 卡号 from 会员 where id=?", {db::Value::integer(id)}), c.stored);
  }
}

TEST_F(MemberStoreTest, TwoTerminalsReplacingToOneNumberMoveOneMember) {
  const std::int64_t a = seed_member("111");
  const std::int64_t b = seed_member("222");
  WriteOutcome ra, rb;
  // Both members move to 999 at once; only one may get it.
  at_once(std::function<void()>([&] { ra = replace_member_card(conn(), a, "111", "999"); }),
          std::function<void()>([&] { rb = replace_member_card(*other, b, "222", "999"); }));
  EXPECT_EQ(value("select count(*) from 会员 where 卡号='999'"), "1");
  EXPECT_EQ((ra.result == WriteResult::Done) + (rb.result == WriteResult::Done), 1);
}

TEST_F(MemberStoreTest, MemberTypesInStoredOrder) {
  EXPECT_EQ(member_type_names(conn()), QStringList({"免费会员", "普通会员", "高级会员", "VIP会员", "黄金会员"}));
}

// ---- points exchange ----

Redemption redemption(std::int64_t member, std::int64_t goods, const QString& cost, const QString& name = "毛巾") {
  // Every redemption carries the same fixed moment, which the record keeps both as a date and as a
  // full time.
  return {member, goods, name, cost, QDateTime::fromString("2026-12-12 10:20:30", "yyyy-MM-dd HH:mm:ss")};
}

TEST_F(MemberStoreTest, RedemptionTakesPointsRecordsAndLowersStock) {
  const std::int64_t m = seed_member("123", "100");
  const std::int64_t g = seed_goods("毛巾", "100", "1", "0");
  // 100 points pay exactly for goods worth 100, leaving 0.
  const RedeemOutcome done = redeem_points(conn(), redemption(m, g, "100"));
  ASSERT_EQ(done.result, RedeemResult::Done) << done.error.toStdString();
  EXPECT_EQ(done.remaining, "0");
  // Points fall from 100 to 0, and redeemed points rise from the seeded 5 to 105.
  EXPECT_EQ(value("select concat(消费积分,'/',已兑积分) from 会员"), "0.00/105.00");
  // Stock is not a condition: none left becomes -1.
  EXPECT_EQ(value("select 数量 from 商品"), "-1");
  // The record keeps card, name, cost, points left, date, full time, goods name and a count of 1.
  EXPECT_EQ(value("select concat_ws('|',卡号,姓名,消费积分,剩余积分,时间,详细时间,商品名称,兑换数量) from 兑换记录"),
            "123|张三|100|0|2026-12-12|2026-12-12 10:20:30|毛巾|1");
}

TEST_F(MemberStoreTest, RefusedRedemptionsWriteNothing) {
  const std::int64_t m = seed_member("123", "100");
  const std::int64_t g = seed_goods("毛巾", "80");
  const std::int64_t withdrawn = seed_goods("杯子", "10", "0");
  // 100.01 is one cent more than the member's 100 points.
  struct Case {
    std::int64_t member;
    std::int64_t goods;
    const char* cost;
    RedeemResult result;
  } cases[] = {
      {m, g, "100.01", RedeemResult::TooFewPoints},
      {m, g, "-5", RedeemResult::BadCost},  // would add points
      {m, g, "-0.01", RedeemResult::BadCost},
      {m, g, "80abc", RedeemResult::BadCost},
      {m + 100, g, "80", RedeemResult::Refused},         // member gone
      {m, withdrawn, "10", RedeemResult::Refused},       // goods withdrawn
      {m, g, "60", RedeemResult::Refused},               // goods repriced since shown
  };
  // After every refusal, the member, both goods' stock and the record table are checked unchanged.
  for (const Case& c : cases) {
    EXPECT_EQ(redeem_points(conn(), redemption(c.member, c.goods, c.cost)).result, c.result) << c.cost;
    EXPECT_EQ(value("select concat(消费积分,'/',已兑积分) from 会员"), "100.00/5.00") << c.cost;
    EXPECT_EQ(value("select group_concat(数量 order by id) from 商品"), "5,5") << c.cost;
    EXPECT_EQ(value("select count(*) from 兑换记录"), "0") << c.cost;
  }
}

TEST_F(MemberStoreTest, AFreeRewardRedeemsWithoutTakingPoints) {
  // A zero cost and an empty cost both count as free.
  for (const char* cost : {"0", ""}) {
    SCOPED_TRACE(cost);
    // Rows from the previous round are cleared so each round sees one member, one goods and no
    // record.
    ASSERT_TRUE(conn().run("delete from 会员"));
    ASSERT_TRUE(conn().run("delete from 商品"));
    ASSERT_TRUE(conn().run("delete from 兑换记录"));
    const std::int64_t m = seed_member("123", "0");
    const std::int64_t g = seed_goods("毛巾", cost);
    const RedeemOutcome done = redeem_points(conn(), redemption(m, g, cost));
    ASSERT_EQ(done.result, RedeemResult::Done) << done.error.toStdString();
    EXPECT_EQ(done.remaining, "0");
    // The member had 0 points and keeps 0, and redeemed stays the seeded 5, yet stock still drops
    // from 5 to 4.
    EXPECT_EQ(value("select concat(消费积分,'/',已兑积分) from 会员"), "0.00/5.00");
    EXPECT_EQ(value("select 数量 from 商品"), "4");
    // The cost is stored as given, so the record reads 0|0|毛巾 for zero and |0|毛巾 for empty, since
    // concat_ws skips only NULLs.
    EXPECT_EQ(value("select concat_ws('|',消费积分,剩余积分,商品名称) from 兑换记录"), QString(cost) + "|0|毛巾");
  }
}

TEST_F(MemberStoreTest, TwoTerminalsRedeemingTheLastPoints) {
  const std::int64_t m = seed_member("123", "100");
  const std::int64_t g = seed_goods("毛巾", "80");
  RedeemOutcome a, b;
  // Each terminal asks 80 of the same 100 points; only one fits.
  at_once(std::function<void()>([&] { a = redeem_points(conn(), redemption(m, g, "80")); }),
          std::function<void()>([&] { b = redeem_points(*other, redemption(m, g, "80")); }));
  EXPECT_EQ((a.result == RedeemResult::Done) + (b.result == RedeemResult::Done), 1);
  EXPECT_EQ((a.result == RedeemResult::TooFewPoints) + (b.result == RedeemResult::TooFewPoints), 1);
  // One 80 was taken: 100-80 leaves 20 points, 5+80 gives 85 redeemed, and stock goes from 5 to 4.
  EXPECT_EQ(value("select concat(消费积分,'/',已兑积分) from 会员"), "20.00/85.00");
  EXPECT_EQ(value("select count(*) from 兑换记录"), "1");
  EXPECT_EQ(value("select 数量 from 商品"), "4");
}

TEST_F(MemberStoreTest, AFailingRecordInsertLeavesPointsAndStock) {
  const std::int64_t m = seed_member("123", "100");
  const std::int64_t g = seed_goods("毛巾", "80");
  // The trigger makes every insert into the record table fail with SQLSTATE 45000 and its own
  // message.
  ASSERT_TRUE(conn().run("create trigger 兑换记录_拒绝 before insert on 兑换记录 for each row "
                         "signal sqlstate '45000' set message_text='no records today'"));
  const RedeemOutcome r = redeem_points(conn(), redemption(m, g, "80"));
  EXPECT_EQ(r.result, RedeemResult::Failed);
  // The server's message is carried into the outcome's error.
  EXPECT_TRUE(r.error.contains("no records today")) << r.error.toStdString();
  // Points and stock stay as seeded, so no part of the redemption is kept without its record.
  EXPECT_EQ(value("select concat(消费积分,'/',已兑积分) from 会员"), "100.00/5.00");
  EXPECT_EQ(value("select 数量 from 商品"), "5");
}

TEST_F(MemberStoreTest, RewardGoodsAreTheActiveOnesWithTheirPictures) {
  // Ten bytes including a zero byte and a high byte, to check the picture comes back byte for
  // byte.
  const QByteArray png("\x89PNG\r\n\x1a\n\0\xff", 10);
  const std::int64_t with = seed_goods("毛巾", "80");
  // The picture goes in as hex text and is unhexed by the server, so its raw bytes reach the
  // column.
  ASSERT_TRUE(conn().run("update 商品 set 图片=unhex(?) where id=?", {QString::fromLatin1(png.toHex()), db::Value::integer(with)}));
  const std::int64_t without = seed_goods("杯子", "10");
  // Goods with status 0 and with status -1 are both left out of the list.
  seed_goods("停用", "10", "0");
  seed_goods("删除", "10", "-1");
  const auto goods = load_reward_goods(conn());
  ASSERT_TRUE(goods);
  ASSERT_EQ(goods->size(), 2u);
  // The two active goods come back in the order they were seeded, and the one without a picture
  // has an empty one.
  EXPECT_EQ((*goods)[0].id, with);
  EXPECT_EQ((*goods)[0].picture, png);
  EXPECT_EQ((*goods)[1].id, without);
  EXPECT_TRUE((*goods)[1].picture.isEmpty());
  // The detail for one id gives its name, its points and the default stock of 5.
  const auto detail = load_reward_goods_detail(conn(), with);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->name, "毛巾");
  EXPECT_EQ(detail->points, "80");
  EXPECT_EQ(detail->stock, "5");
}

}  // namespace
