/*
 * Tests the order store against a database through the StoreTest fixture, starting each test from
 * table 7 inserted in SetUp. Opening a table writes the bill row, marks the table in use with the
 * serial and time, and bumps the refresh counter. A refused state, a stale second terminal, a
 * taken serial or a failed insert each leave the data as it was. Further tests cover serial making
 * and per-connection reservation, rewriting only an unsettled bill, the column diff that decides
 * what a rewrite sends, and reading the table panel.
 */
#include "frontdesk/stores/order_store.h"

#include <gtest/gtest.h>

#include <functional>

#include "store_fixture.h"

namespace {

class OrderStoreTest : public StoreTest {
 protected:
  // The base setup must run before connect_program, so that state() holds the connection conn
  // borrows. Table 7 is inserted without a state, and the tests read it back as 虚席以待 with an empty
  // serial.
  void SetUp() override {
    StoreTest::SetUp();
    connect_program();
    conn = state().db_connection.get();
    ASSERT_TRUE(conn->run("insert into 桌台 (编号,桌号,区位) values (7,'A7','一区')"));
  }

  // The bill texts are brace-initialised by position, so their order must follow the members of
  // BillRowTexts. The fixed time now is where the bill's dates and the table's time text in the
  // first test come from.
  OpenTableRequest request(const QString& serial) {
    OpenTableRequest r;
    r.table_id = "7";
    r.bill = {serial, "A7", "2", "", "2", "", "40.00", "160.00", "admin", "4.00", "0.00", "116.00", "假", "0.00"};
    r.band = "48-58-28";
    r.now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    return r;
  }

  db::Connection* conn = nullptr;
};

// Tracing the request, a time of 05:06:07 on 2026-03-04 gives 时间 as the date alone, 详细时间 with the
// seconds, and the table's 时间 in the year-month-day-hour-minute-second text form. The refresh
// counter at id 1 goes from 1 to 2.
TEST_F(OrderStoreTest, OpeningWritesBillTableAndCounter) {
  ASSERT_EQ(open_table(*conn, request("20260304050607")), OpenTableResult::Opened);
  auto bill = read_bill(*conn, "20260304050607");
  ASSERT_TRUE(bill && bill->size() == 1);
  const db::Row& b = bill->rows.front();
  EXPECT_EQ(b["桌号"], "A7");
  EXPECT_EQ(b["人次"], "2");
  EXPECT_EQ(b["成人"], "2");
  EXPECT_EQ(b["押金"], "40.00");
  EXPECT_EQ(b["现金消费"], "160.00");
  EXPECT_EQ(b["操作员"], "admin");
  EXPECT_EQ(b["交班状态"], "0");
  EXPECT_EQ(b["结算"], "0");
  EXPECT_EQ(b["时间"], "2026-03-04");
  EXPECT_EQ(b["详细时间"], "2026-03-04 05:06:07");
  EXPECT_EQ(b["时间段"], "48-58-28");
  EXPECT_EQ(b["自定义押金"], "假");
  EXPECT_EQ(b["锅底"], "0.00");
  EXPECT_EQ(first_value(*conn, "select concat(状态,'|',流水,'|',时间) from 桌台 where 编号=7"),
            "使用中|20260304050607|2026年03月04日05时06分07秒");
  EXPECT_EQ(first_value(*conn, "select 刷新 from 刷新 where id=1"), "2");

  auto panel = read_table_panel(*conn, "7");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->state, "使用中");
  EXPECT_EQ(panel->serial, "20260304050607");
  EXPECT_EQ(panel->total, "160.00");  // 酒水 + 押金 + 餐具 + 锅底 + 成老童
}

// Besides the default free state, only a reserved or disabled table opens. A table in use, or any
// other state text, is refused as TableChanged and no bill row appears.
TEST_F(OrderStoreTest, ReservedAndDisabledTablesOpenAndOthersAreRefused) {
  struct {
    const char* state;
    OpenTableResult result;
  } cases[] = {{"预留中", OpenTableResult::Opened},
               {"停用中", OpenTableResult::Opened},
               {"使用中", OpenTableResult::TableChanged},
               {"超时了", OpenTableResult::TableChanged}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // Clearing 流水 each time leaves 状态 as the only thing that differs between cases, and the
    // counter n gives every case its own serial.
    ASSERT_TRUE(conn->run("update 桌台 set 状态=?, 流水='' where 编号=7", {c.state}));
    const QString serial = QString("2026030405060%1").arg(n++);
    EXPECT_EQ(open_table(*conn, request(serial)), c.result);
    EXPECT_EQ(first_value(*conn, "select count(*) from 账单 where 流水=?", {serial}),
              c.result == OpenTableResult::Opened ? "1" : "0");
  }
}

// Two connections share one database. The refused second open must leave no open transaction, no
// second bill and the first serial on the table, and the counter at 2 shows it was bumped only
// once.
TEST_F(OrderStoreTest, SecondTerminalFromAStalePanelIsRefusedWithNothingWritten) {
  auto other = database->connect();
  ASSERT_TRUE(other);
  // Both terminals saw the table free; the first opens it.
  ASSERT_EQ(open_table(*conn, request("20260304050607")), OpenTableResult::Opened);
  EXPECT_EQ(open_table(*other, request("20260304050608")), OpenTableResult::TableChanged);
  EXPECT_EQ(first_value(*conn, "select count(*) from 账单"), "1");
  EXPECT_EQ(first_value(*conn, "select 流水 from 桌台 where 编号=7"), "20260304050607");
  EXPECT_EQ(first_value(*conn, "select 刷新 from 刷新 where id=1"), "2");
  EXPECT_FALSE(other->in_transaction());
}

// A serial already in 账单, even for another table, gives SerialTaken with table 7 still free and
// the refresh counter still 1.
TEST_F(OrderStoreTest, ATakenSerialLeavesTheTableFree) {
  ASSERT_TRUE(conn->run("insert into 账单 (流水,桌号) values ('20260304050607','B1')"));
  EXPECT_EQ(open_table(*conn, request("20260304050607")), OpenTableResult::SerialTaken);
  EXPECT_EQ(first_value(*conn, "select concat(状态,'|',流水) from 桌台 where 编号=7"), "虚席以待|");
  EXPECT_EQ(first_value(*conn, "select 刷新 from 刷新 where id=1"), "1");
}

// The bill insert fails on the 60-character name, yet the table is back in its free state. This
// shows the table update and the insert either both stay or are both undone.
TEST_F(OrderStoreTest, AFailedInsertRollsTheTableBack) {
  OpenTableRequest r = request("20260304050607");
  r.bill.table_name = QString(60, 'x');  // longer than the column: strict mode refuses the insert
  QString error;
  EXPECT_EQ(open_table(*conn, r, &error), OpenTableResult::Failed);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(first_value(*conn, "select 状态 from 桌台 where 编号=7"), "虚席以待");
  EXPECT_EQ(first_value(*conn, "select count(*) from 账单"), "0");
}

// The serial is the time as yyyyMMddhhmmss, counted up by one while it is taken. Taking 07 in 账单,
// 08 in 酒水账单 and 09 as 二消表's 自动编号 yields 10, so all three tables count. The year-end case shows
// every field padded to two digits.
TEST_F(OrderStoreTest, BillSerialsAreUniqueAndPadded) {
  const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
  EXPECT_EQ(make_bill_serial(*conn, at), "20260304050607");
  ASSERT_TRUE(conn->run("insert into 账单 (流水) values ('20260304050607')"));
  ASSERT_TRUE(conn->run("insert into 酒水账单 (流水) values ('20260304050608')"));
  ASSERT_TRUE(conn->run("insert into 二消表 (自动编号) values ('20260304050609')"));
  EXPECT_EQ(make_bill_serial(*conn, at), "20260304050610");
  EXPECT_EQ(make_bill_serial(*conn, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))), "20261231235959");
}

// Reservations are rows in 流水预留 tied to a connection, so even the connection that made a serial
// gets the next one. A release from another connection changes zero rows. After the owner's
// release, 07 can be made again. Closing a connection keeps its row, so third skips 09 and gets
// 10, leaving four rows.
TEST_F(OrderStoreTest, TwoTerminalsStartingAnOrderInTheSameSecondGetTwoSerials) {
  const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
  auto first = database->connect();
  auto other = database->connect();
  // Neither has written anything yet.
  EXPECT_EQ(make_bill_serial(*first, at), "20260304050607");
  EXPECT_EQ(make_bill_serial(*other, at), "20260304050608");
  // A serial stays reserved until given back, also for the terminal that made it.
  EXPECT_EQ(make_bill_serial(*first, at), "20260304050609");
  ASSERT_TRUE(release_bill_serial(*other, "20260304050607"));
  EXPECT_EQ(other->affected_rows(), 0u) << "only the terminal that made it gives it back";
  ASSERT_TRUE(release_bill_serial(*first, "20260304050607"));
  EXPECT_EQ(make_bill_serial(*other, at), "20260304050607");
  // A terminal gone keeps its reservation until a safe moment gives it back.
  first.reset();
  auto third = database->connect();
  EXPECT_EQ(make_bill_serial(*third, at), "20260304050610");
  EXPECT_EQ(first_value(*conn, "select count(*) from 流水预留"), "4");
}

// Refused, with nothing written, both when no bill has the serial and when it is settled. On an
// open bill the new texts are written, while 时间段 keeps the band set at opening.
TEST_F(OrderStoreTest, RewriteTouchesOnlyAnOpenBill) {
  BillRowTexts b = request("20260304050607").bill;
  EXPECT_EQ(rewrite_open_bill(*conn, b), db::Outcome::Refused);  // not opened: nothing to write
  EXPECT_EQ(first_value(*conn, "select count(*) from 账单"), "0");
  ASSERT_EQ(open_table(*conn, request("20260304050607")), OpenTableResult::Opened);
  b.adult = "3";
  b.deposit = "150";
  b.custom_deposit = "真";
  b.hotpot = "30.00";
  EXPECT_EQ(rewrite_open_bill(*conn, b), db::Outcome::Done);
  EXPECT_EQ(first_value(*conn, "select concat(成人,'|',押金,'|',自定义押金,'|',锅底,'|',时间段) from 账单"),
            "3|150|真|30.00|48-58-28");
  // Settled on another terminal meanwhile: an after-the-meal window leaves it alone.
  ASSERT_TRUE(conn->run("update 账单 set 结算='1'"));
  b.adult = "4";
  EXPECT_EQ(rewrite_open_bill(*conn, b), db::Outcome::Refused);
  EXPECT_EQ(first_value(*conn, "select 成人 from 账单"), "3");
}

// Which columns a change writes: those that differ, and with the total every amount it adds up,
// so that a row another terminal changed meanwhile still adds up.
TEST_F(OrderStoreTest, AChangeWritesOnlyTheColumnsThatDiffer) {
  const BillRowTexts stored = request("20260304050607").bill;
  struct Case {
    const char* what;
    std::function<void(BillRowTexts&)> change;
    bool total;
    QString columns;
  };
  // Amounts compare by value, so a hot-pot text of "0" matches "0.00", and the operator alone
  // writes nothing. A goods change with the total flag writes all six amount columns in this
  // order; without it, only 酒水 is written.
  const Case cases[] = {
      {"nothing", [](BillRowTexts&) {}, true, ""},
      {"the operator alone", [](BillRowTexts& b) { b.operator_name = "other"; }, true, ""},
      {"a hot-pot text of the same amount", [](BillRowTexts& b) { b.hotpot = "0"; }, true, ""},
      {"the goods", [](BillRowTexts& b) { b.goods = "9.00", b.total = "169.00"; }, true,
       "押金,餐具,酒水,成老童,锅底,现金消费"},
      {"the goods of a paid bill", [](BillRowTexts& b) { b.goods = "9.00", b.total = "169.00"; }, false, "酒水"},
      {"the party's count without amounts", [](BillRowTexts& b) { b.person_count = "3"; }, true, "人次"},
      {"the table's name", [](BillRowTexts& b) { b.table_name = "B1"; }, false, "桌号"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BillRowTexts now = stored;
    c.change(now);
    QStringList names;
    for (const auto& [name, value] : changed_bill_columns(&stored, now, c.total)) names << name;
    EXPECT_EQ(names.join(','), c.columns);
  }
  EXPECT_EQ(changed_bill_columns(nullptr, stored, true).size(), 12u) << "without the stored bill, every column";

  // Nothing to write sends nothing; a change reaches only an open bill.
  ASSERT_EQ(open_table(*conn, request("20260304050607")), OpenTableResult::Opened);
  // The unchanged statement count proves that an empty diff sends no statement at all, not even a
  // check of the bill.
  const std::uint64_t sent = conn->statements_sent();
  EXPECT_EQ(rewrite_open_bill(*conn, stored, nullptr, &stored), db::Outcome::Done);
  EXPECT_EQ(conn->statements_sent(), sent);
  BillRowTexts now = stored;
  now.adult = "3";
  // Only 成人 differs from stored, so only that column is written and the 儿童 set underneath stays 1.
  ASSERT_TRUE(conn->run("update 账单 set 儿童='1'"));  // another terminal's change of another column stays
  EXPECT_EQ(rewrite_open_bill(*conn, now, nullptr, &stored), db::Outcome::Done);
  EXPECT_EQ(first_value(*conn, "select concat(成人,'|',儿童) from 账单"), "3|1");
  ASSERT_TRUE(conn->run("update 账单 set 结算='1'"));
  now.adult = "4";
  EXPECT_EQ(rewrite_open_bill(*conn, now, nullptr, &stored), db::Outcome::Refused);
}

// Both a missing id and an id text that is not a plain number read no panel. A free table reads an
// empty serial and a total of 0.00.
TEST_F(OrderStoreTest, PanelOfAMissingTable) {
  QString error;
  EXPECT_FALSE(read_table_panel(*conn, "99", &error));
  EXPECT_FALSE(read_table_panel(*conn, "7 or 1=1", &error));
  auto panel = read_table_panel(*conn, "7");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->state, "虚席以待");
  EXPECT_EQ(panel->serial, "");
  EXPECT_EQ(panel->total, "0.00");
}

}  // namespace
