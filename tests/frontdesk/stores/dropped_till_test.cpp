#include <gtest/gtest.h>

#include <QThread>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "commit_forwarder.h"
#include "core/database/schema_upgrade.h"
#include "frontdesk/stores/checkout_collect.h"
#include "frontdesk/stores/order_items.h"
#include "frontdesk/stores/order_store.h"
#include "test_db.h"
#include "test_helpers.h"

// A till whose network path dies inside a transaction (the forwarder swallows its packets both
// ways and closes nothing, so the server keeps the session) must not hold the rows it locked for
// longer than its session's idle time-out, and once its path is back it ends that session
// itself. Another till meanwhile is refused in words that name what is held, never told that the
// server does not answer.

namespace {

using Clock = std::chrono::steady_clock;

const QString kSerial = "20261212183005";

double seconds_since(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// A table in use with its open bill (paid first: new lines are second consumption), beer in
// stock, and two tills: `dropped` through the forwarder with the shop's time-outs, `other` direct.
struct Tills {
  Tills() {
    other = database.connect();
    EXPECT_TRUE(other);
    EXPECT_EQ(upgrade_schema(other.get()), "");
    EXPECT_TRUE(other->run("insert into 桌台 (桌号,区位,状态,时间,流水) values ('一楼03','一区','使用中',"
                           "'2026年12月12日18时30分05秒',?)",
                           {kSerial}));
    table_id = first_value(*other, "select 编号 from 桌台");
    EXPECT_TRUE(other->run("insert into 账单 (流水,桌号,人次,押金,现金消费,操作员,交班状态,时间,结算) "
                           "values (?,'一楼03','3','0.00','138.00','收银员','0','2026-12-12','0')",
                           {kSerial}));
    EXPECT_TRUE(other->run("insert into 商品 (id,名称,价格,数量,拼音,状态,商品类型) values (1,'啤酒','4.50',50,'PJ','0','酒水')"));
  }
  void open_dropped(unsigned idle_timeout) {
    db::ConnectParams p = database.params();
    p.port = forwarder.port();
    p.read_back_timeout = 1;  // how long a lost COMMIT's read-back waits for a server out of reach
    p.idle_transaction_timeout = idle_timeout;
    dropped = db::Connection::open(p);
    ASSERT_TRUE(dropped);
  }

  static GoodsPick beer() {
    GoodsPick p;
    p.serial = kSerial;
    p.goods_id = "1";
    p.name = "啤酒";
    p.quantity = 1;
    p.unit_price = "4.50";
    p.keep_stock = true;
    p.second_consumption = true;
    return p;
  }
  CheckoutBill bill() const {
    CheckoutBill b;
    b.labels.table_name = "一楼03";
    b.labels.serial = kSerial;
    b.labels.total = "138.00";
    b.labels.deposit = "0.00";
    b.table_id = table_id;
    b.person_count = "3";
    return b;
  }
  static CheckoutPayment payment() {
    CheckoutPayment p;
    p.receivable = "138.00";
    p.operator_name = "收银员";
    p.now = QDateTime(QDate(2026, 12, 12), QTime(19, 5, 7));
    return p;
  }

  // The other till opens the table and orders beer until it is done: every refusal on the way
  // must be a held row's, each within the lock wait. The seconds from the loss until done.
  double other_till_orders() {
    for (;;) {
      const Clock::time_point attempt = Clock::now();
      QString error;
      EXPECT_TRUE(read_table_panel(*other, table_id, &error)) << error.toStdString();
      const PickResult r = order_goods(*other, beer());
      if (r.outcome == db::Outcome::Done) return seconds_since(forwarder.lost_at());
      EXPECT_EQ(r.outcome, db::Outcome::Failed);
      EXPECT_TRUE(r.error.contains("正被其他收银台使用，请稍后再试")) << r.error.toStdString();
      EXPECT_LT(seconds_since(attempt), 4.0) << "a held row is refused within the lock wait";
      if (seconds_since(forwarder.lost_at()) > 20) {
        ADD_FAILURE() << "the other till was kept out for 20 s";
        return 1e9;
      }
    }
  }

  TestDatabase database;
  CommitForwarder forwarder{test_server_params().port};
  std::unique_ptr<db::Connection> other, dropped;
  QString table_id;
};

}  // namespace

TEST(DroppedTill, ItsTransactionEndsWithinTheIdleTimeOutAndItsRetryIsDoneOnceItsPathIsBack) {
  struct Case {
    const char* name;
    const char* lost;  // the statement at which the path dies
    bool checkout;     // the dropped till collects the bill, else it orders beer
  } cases[] = {
      {"mid-order (table and goods locked)", "insert into 酒水账单", false},
      {"mid-checkout (bill and table locked)", "insert into 交班", true},
      {"before a COMMIT", "COMMIT", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Tills t;
    t.open_dropped(6);
    ASSERT_TRUE(t.dropped);
    CommitForwarder& forwarder = t.forwarder;
    forwarder.arm(CommitForwarder::Loss::PathDropped, k.lost, true);
    db::Outcome told = db::Outcome::Done;
    std::thread dropped_till([&] {
      told = k.checkout ? collect_checkout(*t.dropped, ConsumptionMode::PayLater, t.bill(), Tills::payment()).outcome
                        : order_goods(*t.dropped, Tills::beer()).outcome;
    });
    while (forwarder.losses() == 0) QThread::msleep(5);
    const double other_done = t.other_till_orders();
    dropped_till.join();
    EXPECT_NE(told, db::Outcome::Done);
    EXPECT_LE(other_done, 6 + 1.0);

    // The path is back: the dropped till's next try reconnects and is done at once.
    forwarder.admit();
    const Clock::time_point retry = Clock::now();
    const db::Outcome again =
        k.checkout ? collect_checkout(*t.dropped, ConsumptionMode::PayLater, t.bill(), Tills::payment()).outcome
                   : order_goods(*t.dropped, Tills::beer()).outcome;
    const double retry_seconds = seconds_since(retry);
    EXPECT_EQ(again, db::Outcome::Done);
    EXPECT_LT(retry_seconds, 1.0);
    std::printf("[ times ] %s: other till done %.2f s after the path dropped; dropped till's retry %.3f s\n", k.name,
                other_done, retry_seconds);
    // Only what was done is in the books: the beer of the other till, and the retry's.
    EXPECT_EQ(first_value(*t.other, "select count(*) from 酒水账单 where 流水=?", {kSerial}), k.checkout ? "1" : "2");
    EXPECT_EQ(first_value(*t.other, "select 数量 from 商品 where id=1"), k.checkout ? "49" : "48");
  }
}

// Without an idle time-out on the server's side, the till itself ends its old session when its
// path comes back, whether its next statement reopens the connection or a connection opened
// elsewhere (the program's poller) takes its place: the rows are free the moment it is back.
TEST(DroppedTill, ItsReconnectEndsTheSessionItLeftInsideATransaction) {
  for (const bool taken_over : {false, true}) {
    SCOPED_TRACE(taken_over ? "a fresh connection taken over" : "reopened by the next statement");
    Tills t;
    t.open_dropped(0);
    ASSERT_TRUE(t.dropped);
    const long long left = static_cast<long long>(t.dropped->session_id());
    const QString sessions = "select count(*) from information_schema.PROCESSLIST where ID=?";
    t.forwarder.arm(CommitForwarder::Loss::PathDropped, "insert into 酒水账单", true);
    EXPECT_EQ(order_goods(*t.dropped, Tills::beer()).outcome, db::Outcome::Failed);
    EXPECT_EQ(first_value(*t.other, sessions, {left}), "1") << "the server still holds the session";
    t.forwarder.admit();
    if (taken_over) {
      db::ConnectParams p = t.database.params();
      p.port = t.forwarder.port();
      const auto fresh = db::Connection::open(p);
      ASSERT_TRUE(fresh);
      ASSERT_TRUE(t.dropped->take_over(*fresh));
    } else {
      ASSERT_TRUE(t.dropped->query("select 1"));
    }
    // KILL returns before the session has rolled back and gone.
    for (int waited = 0; waited < 3000 && first_value(*t.other, sessions, {left}) != "0"; waited += 10)
      QThread::msleep(10);
    EXPECT_EQ(first_value(*t.other, sessions, {left}), "0")
        << "the session left " << left << " is still "
        << first_value(*t.other, "select concat_ws('|',COMMAND,STATE,TIME,INFO) from information_schema.PROCESSLIST where ID=?",
                       {left})
               .toStdString()
        << "; the till's session is now " << t.dropped->session_id() << ", its last error \""
        << t.dropped->last_error().toStdString() << "\"";
    const Clock::time_point attempt = Clock::now();
    EXPECT_EQ(order_goods(*t.other, Tills::beer()).outcome, db::Outcome::Done);
    EXPECT_LT(seconds_since(attempt), 1.0) << "the rows were free at once";
  }
}
