/*
 * Exercises the functions that write order lines: picking goods and hot-pot bases, taking lines
 * back, cancelling an unopened order, recovering abandoned orders, discarding pending lines and
 * listing offered goods. They all run against a fresh database shared by two or more connections.
 * A pick writes a 酒水账单 line and, when kept stock is on, takes the quantity from 商品. The line
 * records in 出库 whether stock left, so every later return gives back only what was taken. Paying
 * first on a table that holds the bill open, a pick also writes a pending line in 二消表 keyed by
 * serial. Take-backs, cancels and discards keep that line in step with its 酒水账单 line.
 */
#include "frontdesk/stores/order_items.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/database/schema_upgrade.h"
#include "test_db.h"
#include "test_helpers.h"

namespace {

// The first serial belongs to table 1号. The second belongs to table 2号 and stands in for another
// terminal's bill in the tests that must show lines of one serial never touching the other.
const QString kSerial = "20260304050607";
const QString kOther = "20260304050700";

// Two terminals on one fresh database with goods: beer (id 1, 5 in stock, 4.50) and cola
// (id 2, 3 in stock, 3.00), and a hot-pot base (id 1, 28.00).
class OrderItems : public ::testing::Test {
 protected:
  void SetUp() override {
    database = std::make_unique<TestDatabase>();
    first = database->connect();
    second = database->connect();
    ASSERT_TRUE(first && second);
    ASSERT_EQ(upgrade_schema(first.get()), "");
    // Goods 3 has 状态 '1' and never appears among offered goods. Goods 4 has % and _ in both name
    // and pinyin, to show typed initials match those characters literally.
    ASSERT_TRUE(first->run("insert into 商品 (id,名称,价格,数量,拼音,状态,商品类型) values "
                           "(1,'啤酒','4.50',5,'PJ','0','酒水'),(2,'可乐','3.00',3,'KL','0','饮料'),"
                           "(3,'下架','1.00',9,'XJ','1','饮料'),(4,'百分_饮','2.00',9,'B%_Y','0','饮料')"));
    // The schema upgrade may leave base rows behind, so the table is emptied to make id 1 the only
    // base.
    ASSERT_TRUE(first->run("delete from 锅底"));
    ASSERT_TRUE(first->run("insert into 锅底 (id,锅底,价格) values (1,'番茄锅','28.00')"));
    // Pending lines are for a bill a table holds open.
    ASSERT_TRUE(first->run("insert into 桌台 (桌号,状态,流水) values ('1号','使用中',?),('2号','超时了',?)",
                           {kSerial, kOther}));
  }

  // Name and price come from the goods id: "1" is beer at 4.50 and anything else is cola at 3.00.
  // keep maps to keep_stock and pending to second_consumption.
  GoodsPick pick(const QString& goods, long long quantity, bool keep = true, bool pending = false,
                 const QString& serial = kSerial) const {
    GoodsPick p;
    p.serial = serial;
    p.goods_id = goods;
    p.name = goods == "1" ? "啤酒" : "可乐";
    p.quantity = quantity;
    p.unit_price = goods == "1" ? "4.50" : "3.00";
    p.keep_stock = keep;
    p.second_consumption = pending;
    p.now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    return p;
  }
  QString value(const QString& sql, const db::Values& values = {}) { return first_value(*first, sql, values); }
  QString stock(int goods) { return value("select 数量 from 商品 where id=?", {goods}); }
  // Takes the earliest line of that goods on kSerial only, so kOther's lines are never picked by
  // accident.
  QString line_id(const QString& goods) {
    return value("select id from 酒水账单 where 流水=? and 商品编号=? order by id limit 1", {kSerial, goods});
  }
  // Joins each line as name:quantity:amount:key in id order. The 单价 column holds the line amount,
  // quantity × price, for example 3 × 4.50 = 13.5. A missing key shows as an empty field and no
  // lines gives an empty value.
  QString lines(const QString& table, const QString& key_column, const QString& serial_column) {
    return value("select group_concat(concat(名称,':',数量,':',单价,':',ifnull(" + key_column + ",'')) order by id) from " +
                     table + " where " + serial_column + "=?",
                 {kSerial});
  }

  std::unique_ptr<TestDatabase> database;
  std::unique_ptr<db::Connection> first, second;
};

}  // namespace

// The cases run in order on one stock. 5 − 3 leaves 2, a second 3 is refused, 2 takes it to 0, 1
// more is refused, and 7 with unlimited stock goes in while stock stays 0.
TEST_F(OrderItems, PicksAgainstStockAndWithUnlimitedStock) {
  struct Case {
    const char* what;
    long long quantity;
    bool keep;
    db::Outcome outcome;
    const char* stock_after;
  };
  const Case cases[] = {
      {"kept stock, enough", 3, true, db::Outcome::Done, "2"},
      {"kept stock, more than left", 3, true, db::Outcome::Refused, "2"},
      {"kept stock, exactly what is left", 2, true, db::Outcome::Done, "0"},
      {"kept stock, none left", 1, true, db::Outcome::Refused, "0"},
      {"unlimited stock never changes it", 7, false, db::Outcome::Done, "0"},
  };
  // Counts only done picks, because a refused pick must not write a line.
  int written = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PickResult r = order_goods(*first, pick("1", c.quantity, c.keep));
    EXPECT_EQ(r.outcome, c.outcome) << r.error.toStdString();
    // The result reports the stock after the pick, refused or not.
    EXPECT_EQ(r.stock, c.stock_after);
    EXPECT_EQ(stock(1), c.stock_after);
    if (c.outcome == db::Outcome::Done) ++written;
    EXPECT_EQ(value("select count(*) from 酒水账单 where 流水=?", {kSerial}), QString::number(written));
  }
  // A plain number here: 2 × 4.50 is stored as 9, not 9.00.
  EXPECT_EQ(lines("酒水账单", "商品编号", "流水"), "啤酒:3:13.5:1,啤酒:2:9:1,啤酒:7:31.5:1")
      << "the amount is quantity times price as a plain number";
  EXPECT_EQ(value("select 时间 from 酒水账单 limit 1"), "2026-03-04");
  // None of these picks was pending, so 二消表 stays empty.
  EXPECT_EQ(value("select count(*) from 二消表"), "0");
}

TEST_F(OrderItems, PayingFirstOnAnOpenTableAlsoWritesThePendingLine) {
  // Cola 2 × 3.00 pending writes both tables and leaves 3 − 2 = 1 in stock.
  ASSERT_EQ(order_goods(*first, pick("2", 2, true, true)).outcome, db::Outcome::Done);
  QString error;
  PotbasePick base{kSerial, "1", "番茄锅", "28.00", true, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))};
  // A pending base writes its line in both tables. The non-pending base that follows adds only a
  // 酒水账单 line.
  ASSERT_EQ(order_potbase(*first, base, &error), db::Outcome::Done) << error.toStdString();
  base.second_consumption = false;
  ASSERT_EQ(order_potbase(*first, base, &error), db::Outcome::Done);
  // Base lines have no goods id and keep the base price text 28.00 as given; the base id goes in
  // 锅底编号.
  EXPECT_EQ(lines("酒水账单", "商品编号", "流水"), "可乐:2:6:2,番茄锅:1:28.00:,番茄锅:1:28.00:");
  EXPECT_EQ(value("select group_concat(ifnull(锅底编号,'') order by id) from 酒水账单"), ",1,1");
  EXPECT_EQ(lines("二消表", "编号", "自动编号"), "可乐:2:6:2,番茄锅:1:28.00:");
  EXPECT_EQ(value("select group_concat(ifnull(锅底编号,'-') order by id) from 二消表"), "-,1");
  EXPECT_EQ(stock(2), "1");
}

TEST_F(OrderItems, NoPendingLineForATableClearedMeanwhile) {
  // Another terminal cleared the table after this window was opened.
  ASSERT_TRUE(second->run("update 桌台 set 状态='虚席以待',流水='' where 流水=?", {kSerial}));
  const PickResult r = order_goods(*first, pick("1", 2, true, true));
  // A pending pick needs the table to still hold the serial. Here it is refused with table_changed
  // set, and stock stays 5.
  EXPECT_EQ(r.outcome, db::Outcome::Refused);
  EXPECT_TRUE(r.table_changed);
  EXPECT_EQ(r.error, kTableChangedText);
  QString error;
  EXPECT_EQ(order_potbase(*first, {kSerial, "1", "番茄锅", "28.00", true}, &error), db::Outcome::Refused);
  EXPECT_EQ(error, kTableChangedText);
  EXPECT_EQ(value("select count(*) from 酒水账单"), "0");
  EXPECT_EQ(value("select count(*) from 二消表"), "0");
  EXPECT_EQ(stock(1), "5");
  // Not paying first on an open table, the line is the order's own and goes in.
  EXPECT_EQ(order_goods(*first, pick("1", 2, true, false)).outcome, db::Outcome::Done);
  EXPECT_FALSE(order_goods(*first, pick("1", 1, true, false)).table_changed);
}

// Paying first, a pick waits for the table another terminal holds; a line that terminal's bill
// got meanwhile is among the lines the pick hands back, so the window never writes a total
// without it.
TEST_F(OrderItems, APickThatWaitedForTheTableSeesTheLinesCommittedMeanwhile) {
  auto holder = database->connect();
  ASSERT_TRUE(holder);
  ASSERT_TRUE(holder->run("start transaction"));
  // An open transaction with a no-op update holds the table row lock until the commit below.
  ASSERT_TRUE(holder->run("update 桌台 set 状态=状态 where 流水=?", {kSerial}));
  PickResult r;
  std::thread picking([&] { r = order_goods(*first, pick("1", 1, true, true)); });
  // The server refreshes its list of transactions only when nobody asked for 100 ms.
  bool waiting = false;
  // Polls lock_waits_in_database every 200 ms for up to 10 s, waiting until the pick is seen
  // blocked on the table before the other line is added.
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       !waiting && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(200)))
    waiting = lock_waits_in_database(*second) == 1;
  EXPECT_TRUE(waiting) << "the pick waits for the table";
  // The second connection autocommits a cola line while the pick is still blocked, so the line is
  // committed before the pick gets the table.
  ASSERT_TRUE(second->run("insert into 酒水账单 (名称,数量,单价,流水,商品编号) values ('可乐','1','3.00',?,2)", {kSerial}));
  ASSERT_TRUE(holder->run("commit"));
  picking.join();
  ASSERT_EQ(r.outcome, db::Outcome::Done) << r.error.toStdString();
  ASSERT_TRUE(r.lines.has_value());
  // Two lines means the pick read the bill's lines after it got the table lock, not before it
  // waited.
  EXPECT_EQ(r.lines->cart.size(), 2u) << "the other terminal's line is in the cart handed back";
}

TEST_F(OrderItems, TwoTerminalsOrderingTheLastThreeAtOnce) {
  // Five rounds, since a single round may not interleave the two picks.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(first->run("update 商品 set 数量=3 where id=2"));
    ASSERT_TRUE(first->run("delete from 酒水账单"));
    std::atomic<int> ready{0};
    PickResult a, b;
    // Each thread bumps ready and spins until both have, so the two picks start as close together
    // as possible.
    const auto terminal = [&ready](db::Connection* conn, GoodsPick p, PickResult* out) {
      ++ready;
      while (ready < 2) std::this_thread::yield();
      *out = order_goods(*conn, p);
    };
    std::thread one(terminal, first.get(), pick("2", 3), &a);
    // Different serials, so only the stock row is contended and not a table.
    std::thread two(terminal, second.get(), pick("2", 3, true, false, kOther), &b);
    one.join();
    two.join();
    // Cola has 3 in stock and each asks for 3, so exactly one sale takes all of it and the other
    // is refused.
    EXPECT_EQ((a.outcome == db::Outcome::Done) + (b.outcome == db::Outcome::Done), 1);
    EXPECT_EQ((a.outcome == db::Outcome::Refused) + (b.outcome == db::Outcome::Refused), 1);
    EXPECT_EQ(stock(2), "0");
    EXPECT_EQ(value("select count(*) from 酒水账单"), "1") << "only the sale that took the stock has a line";
  }
}

TEST_F(OrderItems, TakingBackReturnsExactlyThatStock) {
  ASSERT_EQ(order_goods(*first, pick("1", 3)).outcome, db::Outcome::Done);
  ASSERT_EQ(stock(1), "2");
  struct Case {
    const char* what;
    long long count;
    TakeBackResult result;
    const char* line;  // what is left of the line
    const char* stock;
  };
  // The cases run in order on one line of 3 (stock 2). 4 is more than the line holds, so nothing
  // changes. 1 leaves 2 × 4.50 = 9 and returns 1 (stock 3). The last 2 remove the line and bring
  // stock back to 5.
  const Case cases[] = {
      {"more than the line holds", 4, TakeBackResult::TooMany, "啤酒:3:13.5:1", "2"},
      {"part of the line", 1, TakeBackResult::Reduced, "啤酒:2:9:1", "3"},
      {"the rest", 2, TakeBackResult::Removed, "", "5"},
  };
  const QString id = line_id("1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    EXPECT_EQ(take_back_line(*first, {kSerial, id, c.count, true, false}, &error), c.result) << error.toStdString();
    EXPECT_EQ(lines("酒水账单", "商品编号", "流水"), c.line);
    EXPECT_EQ(stock(1), c.stock);
  }
  // Taking back from a removed line returns LineGone and adds nothing to stock.
  EXPECT_EQ(take_back_line(*first, {kSerial, id, 1, true, false}), TakeBackResult::LineGone)
      << "a line already gone returns nothing more to stock";
  EXPECT_EQ(stock(1), "5");
}

TEST_F(OrderItems, PartOfALineKeepsItsOwnUnitAmountAfterPriceChangeOrDeletion) {
  // Unlimited stock, so only the line amount matters here.
  ASSERT_EQ(order_goods(*first, pick("1", 3, false)).outcome, db::Outcome::Done);  // 13.5
  ASSERT_TRUE(first->run("update 商品 set 价格='9.99' where id=1"));
  const QString id = line_id("1");
  // The unit amount comes from the line itself, 13.5 / 3 = 4.5, not from the goods' new 9.99. 3 −
  // 1 leaves 9.
  EXPECT_EQ(take_back_line(*first, {kSerial, id, 1, true, false}), TakeBackResult::Reduced);
  EXPECT_EQ(lines("酒水账单", "商品编号", "流水"), "啤酒:2:9:1");
  ASSERT_TRUE(first->run("delete from 商品 where id=1"));
  // With the goods row deleted the same take-back still works: 9 / 2 × 1 = 4.5.
  EXPECT_EQ(take_back_line(*first, {kSerial, id, 1, true, false}), TakeBackResult::Reduced);
  EXPECT_EQ(lines("酒水账单", "商品编号", "流水"), "啤酒:1:4.5:1");
  // 10 × 2 / 3 = 6.666… rounds to 6.67.
  EXPECT_EQ(remaining_line_amount("10", 3, 2), "6.67") << "an uneven split rounds to cents";
  // An id that is not a number gives Failed rather than touching any line.
  EXPECT_EQ(take_back_line(*first, {kSerial, "x' or '1'='1", 1, true, false}), TakeBackResult::Failed);
}

// A count of 0 (an empty pad) takes back nothing: the line and its pending line are priced at
// the goods' price now, the stock stays, and the bill's lines come back like a take-back's.
TEST_F(OrderItems, TakingBackNothingPricesTheLineAnew) {
  ASSERT_EQ(order_goods(*first, pick("1", 3, true, true)).outcome, db::Outcome::Done);  // 13.5
  // The price rises after the pick, so a zero take-back shows the new price: 3 × 5.20 = 15.6.
  ASSERT_TRUE(first->run("update 商品 set 价格='5.20' where id=1"));
  std::optional<BillLines> after;
  QString error;
  // Count 0 with pending set reprices both the line and its 二消表 line, leaves stock at 2, and fills
  // after with the bill's lines.
  EXPECT_EQ(take_back_line(*first, {kSerial, line_id("1"), 0, true, true}, &error, &after), TakeBackResult::Reduced)
      << error.toStdString();
  EXPECT_EQ(lines("酒水账单", "商品编号", "流水"), "啤酒:3:15.6:1");
  EXPECT_EQ(lines("二消表", "编号", "自动编号"), "啤酒:3:15.6:1");
  EXPECT_EQ(stock(1), "2");
  ASSERT_TRUE(after);
  ASSERT_EQ(after->cart.size(), 1u);
  // Cart rows hold name, quantity and amount from column 1 onward; pending rows hold them from
  // column 0.
  EXPECT_EQ(after->cart[0].mid(1, 3).join(':'), "啤酒:3:15.6");
  ASSERT_EQ(after->pending.size(), 1u);
  EXPECT_EQ(after->pending[0].mid(0, 3).join(':'), "啤酒:3:15.6");
}

TEST_F(OrderItems, PendingLinesFollowTheirLineForThisBillOnly) {
  ASSERT_EQ(order_goods(*first, pick("1", 3, true, true)).outcome, db::Outcome::Done);
  // Another terminal's open window has its own pending line of the same goods and base.
  ASSERT_EQ(order_goods(*second, pick("1", 1, true, true, kOther)).outcome, db::Outcome::Done);
  PotbasePick base{kSerial, "1", "番茄锅", "28.00", true};
  ASSERT_EQ(order_potbase(*first, base), db::Outcome::Done);
  base.serial = kOther;
  ASSERT_EQ(order_potbase(*second, base), db::Outcome::Done);

  // Taking 1 from kSerial's 3 lowers only its own pending line, to 2 at 9. kOther's line and both
  // bases stay.
  EXPECT_EQ(take_back_line(*first, {kSerial, line_id("1"), 1, true, true}), TakeBackResult::Reduced);
  EXPECT_EQ(lines("二消表", "编号", "自动编号"), "啤酒:2:9:1,番茄锅:1:28.00:");
  const QString base_line =
      value("select id from 酒水账单 where 流水=? and 商品编号 is null", {kSerial});
  // A count of 0 on a base line removes it rather than repricing it, along with its pending line.
  EXPECT_EQ(take_back_line(*first, {kSerial, base_line, 0, true, true}), TakeBackResult::Removed);
  EXPECT_EQ(take_back_line(*first, {kSerial, line_id("1"), 2, true, true}), TakeBackResult::Removed);
  EXPECT_EQ(value("select count(*) from 二消表 where 自动编号=?", {kSerial}), "0");
  EXPECT_EQ(value("select count(*) from 二消表 where 自动编号=?", {kOther}), "2");
  // 5 − 3 − 1 = 1 after the picks; returning 1 and then 2 on kSerial brings it to 4, with kOther
  // still holding its 1.
  EXPECT_EQ(stock(1), "4");

  // The close box of the first window discards only its own pending lines.
  ASSERT_EQ(order_goods(*first, pick("1", 1, true, true)).outcome, db::Outcome::Done);
  // Only kSerial's pending lines are deleted; kOther's two remain.
  EXPECT_TRUE(discard_pending_lines(*first, kSerial));
  EXPECT_EQ(value("select count(*) from 二消表 where 自动编号=?", {kSerial}), "0");
  EXPECT_EQ(value("select count(*) from 二消表 where 自动编号=?", {kOther}), "2");
}

TEST_F(OrderItems, CancellingAnUnopenedOrderReturnsStockAndDeletesItsLines) {
  struct Case {
    bool keep;  // the setting at the cancel: these lines took stock, so it comes back either way
    const char* beer_stock;
  };
  // Either setting gives 4: stock starts at 5, kSerial takes 2 + 1 and kOther takes 1. Cancelling
  // kSerial returns its 3 because its lines are marked as having taken stock.
  for (const Case& c : {Case{true, "4"}, Case{false, "4"}}) {  // the other bill keeps its one
    SCOPED_TRACE(c.keep);
    ASSERT_TRUE(first->run("update 商品 set 数量=5 where id=1"));
    ASSERT_EQ(order_goods(*first, pick("1", 2)).outcome, db::Outcome::Done);
    ASSERT_EQ(order_goods(*first, pick("1", 1)).outcome, db::Outcome::Done);
    // The base line of kSerial is deleted with the goods lines when the order is cancelled.
    ASSERT_EQ(order_potbase(*first, {kSerial, "1", "番茄锅", "28.00", false}), db::Outcome::Done);
    ASSERT_EQ(order_goods(*first, pick("1", 1, true, false, kOther)).outcome, db::Outcome::Done);
    ASSERT_EQ(stock(1), "1");
    EXPECT_EQ(cancel_order(*first, kSerial, c.keep), CancelResult::Cancelled);
    EXPECT_EQ(stock(1), c.beer_stock);
    EXPECT_EQ(value("select count(*) from 酒水账单 where 流水=?", {kSerial}), "0");
    EXPECT_EQ(value("select count(*) from 账单"), "0");
    // Clears kOther's line so the next round starts with no lines.
    ASSERT_TRUE(first->run("delete from 酒水账单"));
  }
  // Once a bill carries the serial nothing is cancelled.
  ASSERT_EQ(order_goods(*first, pick("2", 1)).outcome, db::Outcome::Done);
  // Once a 账单 row carries the serial, the cancel returns BillExists. The cola line stays and its 1
  // stays out of stock (3 − 1 = 2).
  ASSERT_TRUE(first->run("insert into 账单 (流水,桌号) values (?,'A7')", {kSerial}));
  EXPECT_EQ(cancel_order(*first, kSerial, true), CancelResult::BillExists);
  EXPECT_EQ(stock(2), "2");
  EXPECT_EQ(value("select count(*) from 酒水账单 where 流水=?", {kSerial}), "1");
}

// The stock setting switched between the pick and the return, both ways, for every way a line
// goes back: only goods that left stock return to it. A line written before lines carried the
// mark (NULL) follows the setting at its return, as it always did.
TEST_F(OrderItems, StockComesBackOnlyWhereItLeftWhateverTheSettingSaysByThen) {
  // Recovery runs on a serial no bill, table or reservation holds. The other ways work on kSerial.
  enum class Way { TakeBack, TakeBackPending, PartThenCancel, Cancel, Recovery };
  struct Case {
    const char* what;
    Way way;
    bool kept_at_pick, kept_at_return;
    // With 出库 cleared to NULL, the return follows the setting at its time. Kept then not kept
    // leaves stock at 2, while kept returns it to 5.
    bool from_before;  // the line's mark cleared, as on a line of an older program
    const char* after_pick;
    const char* after_return;
  };
  const Case cases[] = {
      {"take back, not kept then kept", Way::TakeBack, false, true, false, "5", "5"},
      {"take back, kept then not kept", Way::TakeBack, true, false, false, "2", "5"},
      {"take back, kept throughout", Way::TakeBack, true, true, false, "2", "5"},
      {"take back paying first, not kept then kept", Way::TakeBackPending, false, true, false, "5", "5"},
      {"take back paying first, kept then not kept", Way::TakeBackPending, true, false, false, "2", "5"},
      {"part back, rest cancelled, not kept then kept", Way::PartThenCancel, false, true, false, "5", "5"},
      {"part back, rest cancelled, kept then not kept", Way::PartThenCancel, true, false, false, "2", "5"},
      {"cancel, not kept then kept", Way::Cancel, false, true, false, "5", "5"},
      {"cancel, kept then not kept", Way::Cancel, true, false, false, "2", "5"},
      {"cancel, not kept throughout", Way::Cancel, false, false, false, "5", "5"},
      {"recovery, not kept then kept", Way::Recovery, false, true, false, "5", "5"},
      {"recovery, kept then not kept", Way::Recovery, true, false, false, "2", "5"},
      {"line from before, taken back while kept", Way::TakeBack, true, true, true, "2", "5"},
      {"line from before, taken back while not kept", Way::TakeBack, true, false, true, "2", "2"},
      {"line from before, recovered while kept", Way::Recovery, true, true, true, "2", "5"},
      {"line from before, cancelled while not kept", Way::Cancel, true, false, true, "2", "2"},
  };
  const QString abandoned = "20260304060000";  // no bill, table or reservation holds it
  const QDateTime now(QDate(2026, 3, 4), QTime(7, 0));
  const auto set_keep = [&](bool keep) {
    // 否 in 无限库存 means stock is kept; empty text means it is not.
    ASSERT_TRUE(first->run("update 设置 set 无限库存=? where id=1", {keep ? "否" : ""}));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(first->run("delete from 酒水账单"));
    ASSERT_TRUE(first->run("delete from 二消表"));
    ASSERT_TRUE(first->run("update 商品 set 数量=5 where id=1"));
    set_keep(c.kept_at_pick);
    // Only the recovery case uses the abandoned serial, because recovery picks up only orders
    // nothing holds.
    const QString serial = c.way == Way::Recovery ? abandoned : kSerial;
    ASSERT_EQ(order_goods(*first, pick("1", 3, c.kept_at_pick, c.way == Way::TakeBackPending, serial)).outcome,
              db::Outcome::Done);
    EXPECT_EQ(stock(1), c.after_pick);
    // The mark records the setting at the pick: 1 when stock left, 0 when it did not.
    EXPECT_EQ(value("select 出库 from 酒水账单 where 流水=?", {serial}), c.kept_at_pick ? "1" : "0");
    if (c.from_before) ASSERT_TRUE(first->run("update 酒水账单 set 出库=NULL"));
    set_keep(c.kept_at_return);
    const QString id = value("select id from 酒水账单 where 流水=?", {serial});
    QString error;
    switch (c.way) {
      case Way::TakeBack:
      case Way::TakeBackPending:
        EXPECT_EQ(take_back_line(*first, {kSerial, id, 3, c.kept_at_return, c.way == Way::TakeBackPending}, &error),
                  TakeBackResult::Removed)
            << error.toStdString();
        break;
      case Way::PartThenCancel:
        EXPECT_EQ(take_back_line(*first, {kSerial, id, 1, c.kept_at_return, false}, &error), TakeBackResult::Reduced)
            << error.toStdString();
        // Kept at the pick, 5 − 3 + 1 = 3; not kept, stock never moved from 5.
        EXPECT_EQ(stock(1), c.kept_at_pick ? "3" : "5") << "the part taken back";
        // The rest of the line goes through cancel_order, which must return only the 2 that remain
        // and only if they left stock.
        [[fallthrough]];
      case Way::Cancel:
        EXPECT_EQ(cancel_order(*first, kSerial, c.kept_at_return, &error), CancelResult::Cancelled) << error.toStdString();
        break;
      case Way::Recovery: {
        const auto recovered = recover_abandoned_orders(*first, now, &error);
        ASSERT_TRUE(recovered.has_value()) << error.toStdString();
        // Exactly one line was found abandoned and returned.
        EXPECT_EQ(recovered->lines, 1);
        break;
      }
    }
    EXPECT_EQ(stock(1), c.after_return);
    // Every way ends with no lines in either table, pending ones included.
    EXPECT_EQ(value("select count(*) from 酒水账单"), "0");
    EXPECT_EQ(value("select count(*) from 二消表"), "0");
  }
}

TEST_F(OrderItems, OfferedGoodsByCategoryAndByTypedInitials) {
  // Collects column 1, the name, of each row; a failed query gives an empty string, as does an
  // empty list.
  const auto names = [](const OfferedGoods& r) {
    QStringList n;
    if (r)
      for (const QStringList& row : *r) n << row[1];
    return n.join(',');
  };
  EXPECT_EQ(names(offered_goods(*first)), "啤酒,可乐,百分_饮");
  EXPECT_EQ(names(offered_goods_of_category(*first, "饮料")), "可乐,百分_饮");
  // Quote text used as a category matches nothing rather than every row.
  EXPECT_EQ(names(offered_goods_of_category(*first, "' or '1'='1")), "");
  struct Case {
    const char* typed;
    const char* found;
  };
  // % and _ match only where they literally occur. "%" finds B%_Y at its second character, so a
  // match is not limited to the start, while "P%" finds nothing. Empty text lists all offered
  // goods. XJ finds nothing because goods 3 is off sale. An emoji or a Korean letter finds
  // nothing.
  for (const Case& c : {Case{"P", "啤酒"}, Case{"K", "可乐"}, Case{"%", "百分_饮"}, Case{"_", "百分_饮"},
                        Case{"B%_", "百分_饮"}, Case{"P%", ""}, Case{"", "啤酒,可乐,百分_饮"}, Case{"XJ", ""},
                        Case{"😀", ""}, Case{"한", ""}}) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(names(offered_goods_by_pinyin(*first, c.typed)), c.found);
  }
}
