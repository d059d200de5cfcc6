#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include "core/database/schema_upgrade.h"
#include "frontdesk/stores/order_items.h"
#include "frontdesk/stores/order_store.h"
#include "frontdesk/stores/paid_bill.h"
#include "private_server.h"
#include "store_fixture.h"
#include "test_db.h"

namespace {

const QDateTime kAt(QDate(2026, 3, 4), QTime(5, 6, 7));

GoodsPick beer(const QString& serial, long long quantity) {
  GoodsPick p;
  p.serial = serial;
  p.goods_id = "1";
  p.name = "啤酒";
  p.quantity = quantity;
  p.unit_price = "4.50";
  p.keep_stock = true;
  p.now = kAt;
  return p;
}

// A terminal that ended: the server drops its connection's locks when it has noticed.
bool wait_until_lock_free(db::Connection& observer, const QString& lock) {
  for (int i = 0; i < 500; ++i) {
    if (first_value(observer, "select is_used_lock(?) is null", {lock}) == "1") return true;
    QThread::msleep(10);
  }
  return false;
}

// The shop's database on a server of its own, which the test restarts.
class SerialsAcrossRestarts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(create_shipped_database(server.params(), "db_zlv5"), "");
    auto shop = terminal();
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(upgrade_schema(shop.get()), "");
    ASSERT_TRUE(shop->run("update 设置 set 无限库存='否' where id=1"));
    ASSERT_TRUE(shop->run("insert into 商品 (id,名称,价格,数量,状态) values (1,'啤酒','4.50',10,'0')"));
  }
  std::unique_ptr<db::Connection> terminal() { return db::Connection::open(server.params("db_zlv5")); }
  PrivateServer server;
};

}  // namespace

TEST_F(SerialsAcrossRestarts, TwoTerminalsGetDifferentSerialsWhenTheServerRestartsBeforeTheFirstLine) {
  auto a = terminal();
  auto c = terminal();
  const auto first = make_bill_serial(*a, kAt);
  ASSERT_EQ(first, "20260304050607");
  server.kill();
  server.start();
  // A lock of a's connection would have died with the server; the reservation did not.
  const auto second = make_bill_serial(*c, kAt);
  ASSERT_TRUE(second.has_value()) << c->last_error();
  EXPECT_EQ(*second, "20260304050608");
  // Right after the restart a's lock is gone, yet a has not given up its order: nothing of it
  // is taken back while live terminals may still be reconnecting.
  const auto recovered = recover_abandoned_orders(*c, kAt);
  ASSERT_TRUE(recovered.has_value());
  EXPECT_EQ(recovered->orders, 0);
  EXPECT_EQ(first_value(*c, "select count(*) from 流水预留 where 流水=?", {*first}), "1");

  EXPECT_EQ(order_goods(*a, beer(*first, 2)).outcome, db::Outcome::Done);
  EXPECT_EQ(order_goods(*c, beer(*second, 3)).outcome, db::Outcome::Done);
  EXPECT_EQ(first_value(*c, "select group_concat(concat(流水,':',数量) order by 流水) from 酒水账单"),
            "20260304050607:2,20260304050608:3")
      << "each order's lines under its own serial";
  EXPECT_EQ(first_value(*c, "select 数量 from 商品 where id=1"), "5");
}

namespace {

class AbandonedOrders : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    connect_program();
    conn = state().db_connection.get();
    ASSERT_TRUE(conn->run("update 设置 set 无限库存='否' where id=1"));
    ASSERT_TRUE(conn->run("insert into 商品 (id,名称,价格,数量,状态) values (1,'啤酒','4.50',20,'0')"));
    ASSERT_TRUE(conn->run("insert into 桌台 (编号,桌号,区位) values (7,'A7','一区')"));
  }
  QString stock() { return first_value(*conn, "select 数量 from 商品 where id=1"); }
  QString lines_of(const QString& serial) {
    return first_value(*conn, "select count(*) from 酒水账单 where 流水=?", {serial});
  }
  db::Connection* conn = nullptr;
};

}  // namespace

TEST_F(AbandonedOrders, OnlyOrdersNothingHoldsGiveTheirStockBackAndNothingIsBooked) {
  auto killed = database->connect();
  auto live = database->connect();
  auto opened = database->connect();
  const QString killed_serial = *make_bill_serial(*killed, kAt);
  const QString live_serial = *make_bill_serial(*live, kAt);
  const QString opened_serial = *make_bill_serial(*opened, kAt);
  ASSERT_EQ(order_goods(*killed, beer(killed_serial, 3)).outcome, db::Outcome::Done);
  ASSERT_EQ(order_goods(*killed, beer(killed_serial, 1)).outcome, db::Outcome::Done);
  ASSERT_EQ(order_goods(*live, beer(live_serial, 2)).outcome, db::Outcome::Done);
  ASSERT_EQ(order_goods(*opened, beer(opened_serial, 4)).outcome, db::Outcome::Done);
  OpenTableRequest open;
  open.table_id = "7";
  open.bill = {opened_serial, "A7", "1", "", "1", "", "0.00", "76.00", "admin", "2.00", "18.00", "58.00", "假", "0.00"};
  open.band = "48-58-28";
  open.now = kAt;
  ASSERT_EQ(open_table(*opened, open), OpenTableResult::Opened);
  EXPECT_EQ(first_value(*conn, "select count(*) from 流水预留 where 流水=?", {opened_serial}), "0")
      << "an opened bill needs no reservation";
  // An order left by a window whose cancel failed: its reservation was given back, its lines stayed.
  const QString left_serial = *make_bill_serial(*conn, kAt);
  ASSERT_EQ(order_goods(*conn, beer(left_serial, 5)).outcome, db::Outcome::Done);
  ASSERT_TRUE(release_bill_serial(*conn, left_serial));
  EXPECT_EQ(stock(), "5");

  const QString killed_lock = killed->alive_lock();
  killed.reset();  // the terminal dies with its order window open
  ASSERT_TRUE(wait_until_lock_free(*conn, killed_lock));
  EXPECT_EQ(count_abandoned_lines(*conn, kAt), 1) << "the left order; the dead terminal's still looks reserved";

  const auto recovered = recover_abandoned_orders(*conn, kAt);
  ASSERT_TRUE(recovered.has_value()) << conn->last_error();
  EXPECT_EQ(recovered->orders, 2);
  EXPECT_EQ(recovered->lines, 3);
  EXPECT_EQ(stock(), "14") << "3 + 1 and 5 back; the live and the opened orders keep theirs";
  EXPECT_EQ(lines_of(killed_serial), "0");
  EXPECT_EQ(lines_of(left_serial), "0");
  EXPECT_EQ(lines_of(live_serial), "1");
  EXPECT_EQ(lines_of(opened_serial), "1");
  EXPECT_EQ(first_value(*conn, "select group_concat(流水) from 流水预留"), live_serial);
  EXPECT_EQ(first_value(*conn, "select count(*) from 交班"), "0") << "booking nothing";
  EXPECT_EQ(first_value(*conn, "select count(*) from 账单"), "1");
  EXPECT_EQ(count_abandoned_lines(*conn, kAt), 0);

  // Once is enough: a second run finds nothing.
  const auto again = recover_abandoned_orders(*conn, kAt);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->orders, 0);
  EXPECT_EQ(stock(), "14");
}

TEST_F(AbandonedOrders, ATableHoldingTheSerialKeepsItsLinesAndOldOrdersAreLeftAlone) {
  // A pay-first table holding a serial whose bill row is missing still is someone's order.
  ASSERT_TRUE(conn->run("update 桌台 set 状态='使用中',流水='20260304050600' where 编号=7"));
  ASSERT_TRUE(conn->run("insert into 酒水账单 (名称,数量,单价,流水,商品编号) values ('啤酒','2','9','20260304050600','1')"));
  // Lines of an order from weeks ago: the stock may have been counted by hand since.
  ASSERT_TRUE(conn->run("insert into 酒水账单 (名称,数量,单价,流水,商品编号) values ('啤酒','6','27','20260101120000','1')"));
  const auto recovered = recover_abandoned_orders(*conn, kAt);
  ASSERT_TRUE(recovered.has_value());
  EXPECT_EQ(recovered->orders, 0);
  EXPECT_EQ(stock(), "20");
  EXPECT_EQ(first_value(*conn, "select count(*) from 酒水账单"), "2");
}

TEST_F(AbandonedOrders, CancellingAnOrderGivesBackItsReservation) {
  const QString serial = *make_bill_serial(*conn, kAt);
  ASSERT_EQ(order_goods(*conn, beer(serial, 3)).outcome, db::Outcome::Done);
  EXPECT_EQ(cancel_order(*conn, serial, true), CancelResult::Cancelled);
  EXPECT_EQ(stock(), "20");
  EXPECT_EQ(first_value(*conn, "select count(*) from 流水预留"), "0");
  // The serial is free again for the next order.
  EXPECT_EQ(make_bill_serial(*conn, kAt), serial);
}

TEST_F(AbandonedOrders, ASerialNotHeldByThisTerminalIsNeitherOpenedNorGivenBack) {
  // Ours was given back as a dead terminal's while this one was cut off; another took the serial.
  const QString serial = "20260304050607";
  auto other = database->connect();
  ASSERT_TRUE(conn->run("insert into 流水预留 (流水,终端,启动) values (?,?,0)", {serial, other->alive_lock()}));
  OpenTableRequest open;
  open.table_id = "7";
  open.bill = {serial, "A7", "1", "", "1", "", "0.00", "76.00", "admin", "2.00", "18.00", "58.00", "假", "0.00"};
  open.band = "48-58-28";
  open.now = kAt;
  EXPECT_EQ(open_table(*conn, open), OpenTableResult::SerialTaken);
  EXPECT_EQ(first_value(*conn, "select 状态 from 桌台 where 编号=7"), "虚席以待") << "the table stays free";
  // Reserved by nobody: an opening that had reserved it lost its order (taken back, goods and
  // all); one that never had a reservation opens.
  ASSERT_TRUE(conn->run("delete from 流水预留"));
  open.reserved = true;
  EXPECT_EQ(open_table(*conn, open), OpenTableResult::OrderTakenBack);
  EXPECT_EQ(first_value(*conn, "select count(*) from 账单"), "0");
  open.reserved = false;
  EXPECT_EQ(open_table(*conn, open), OpenTableResult::Opened);
  ASSERT_TRUE(conn->run("delete from 账单"));
  ASSERT_TRUE(conn->run("update 桌台 set 状态='虚席以待',流水='' where 编号=7"));
  ASSERT_TRUE(conn->run("insert into 流水预留 (流水,终端,启动) values (?,?,0)", {serial, other->alive_lock()}));
  EXPECT_EQ(cancel_order(*conn, serial, true), CancelResult::Cancelled);
  EXPECT_EQ(first_value(*conn, "select 终端 from 流水预留 where 流水=?", {serial}), other->alive_lock())
      << "the other terminal keeps its reservation";
}

TEST_F(AbandonedOrders, AWriteOnOneOpenTableLocksOnlyThatTable) {
  auto ordering = database->connect();
  auto other = database->connect();
  ASSERT_TRUE(conn->run("update 桌台 set 状态='使用中',流水='20260304050607' where 编号=7"));
  // A floor of forty tables: on a handful the server reads them all whatever the indexes.
  ASSERT_TRUE(conn->run("insert into 桌台 (编号,桌号,区位) select seq, concat('A',seq), '一区' from seq_8_to_47"));
  ASSERT_TRUE(other->run("set innodb_lock_wait_timeout=1"));
  // Ordering on a pay-first open table holds its table until it commits ...
  db::Transaction t(*ordering);
  ASSERT_EQ(lock_table_holding(*ordering, "20260304050607"), db::Outcome::Done);
  // ... and only that one: another terminal opens the next table, with a newer serial, at once.
  EXPECT_TRUE(other->run("update 桌台 set 状态='使用中',流水='20260304050608' where 编号=8 and 状态='虚席以待'"))
      << other->last_error();
  EXPECT_EQ(other->affected_rows(), 1u);
  EXPECT_EQ(lock_table_holding(*ordering, "20260304050699"), db::Outcome::Refused) << "no table holds it";
}
