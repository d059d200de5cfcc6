/*
 * Drives each money write of the till through a connection whose COMMIT, or the answer to it, a
 * forwarder can lose, and checks that what the till reports agrees with what the books then hold.
 * Each entry pairs a lambda that runs the write through the till and maps its result onto the
 * four-way Told with a lambda that reads the figures that write changes. A test reads the books
 * once before any loss is armed. It then arms the forwarder, runs the write and reads the books
 * again, and finally retries to see the write refused or booked. kOtherWrites goes through the
 * shared expect_told_as_booked helper; kWrites also gets the retry, the held COMMIT and the
 * unreachable-server cases.
 */
#include <QDateTime>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "backoffice/stores/journal_entry.h"
#include "backoffice/stores/ledger_totals.h"
#include "backoffice/stores/points_exchange_store.h"
#include "backoffice/stores/shift_handover.h"
#include "commit_forwarder.h"
#include "core/database/schema_upgrade.h"
#include "core/state/consumption_mode.h"
#include "frontdesk/stores/change_table.h"
#include "frontdesk/stores/checkout_collect.h"
#include "frontdesk/stores/clear_table.h"
#include "frontdesk/stores/order_items.h"
#include "frontdesk/stores/order_store.h"
#include "frontdesk/stores/paid_bill.h"
#include "frontdesk/stores/second_pay.h"
#include "frontdesk/stores/table_store.h"
#include "test_db.h"
#include "lost_write.h"
#include "test_helpers.h"

namespace {

using Loss = CommitForwarder::Loss;

const QString kOpenBill = "20261212183005";   // pay after the meal: table 一楼03, not settled
const QString kPaidBill = "20261212184510";   // pay first: table 一楼05, settled, two pending lines
const QString kNewBill = "20261212190507";    // pay first, collected now at the free table 一楼04
// Operator name for the till's writes; the shift hand-over uses a different operator, the one on
// the seeded hand-over row.
const QString kCashier = "收银员";

// One fresh database per case, the till's connection through a forwarder that can lose its
// COMMIT, and a direct connection that sets up and checks.
class LostCommit : public LostWriteFixture {
 public:
  // All seeding runs on the direct connection, and open_till is called only after it, so the till
  // starts from the finished books.
  LostCommit() {
    // The check expects an empty text back from upgrade_schema; any other text fails the case and
    // is shown.
    EXPECT_EQ(upgrade_schema(other.get()), "");
    db::Connection& c = *other;
    // Two tables are in use, holding the open and the paid serial, and one is free with an empty
    // serial; the free one is where pay-first collection and table opening land.
    EXPECT_TRUE(c.run("insert into 桌台 (桌号,区位,状态,时间,流水) values "
                      "('一楼03','一区','使用中','2026年12月12日18时30分05秒',?),"
                      "('一楼05','一区','使用中','2026年12月12日18时45分10秒',?),"
                      "('一楼04','一区','虚席以待','100年1月1日','')",
                      {kOpenBill, kPaidBill}));
    // Only the paid bill has its settled flag at 1. The open bill's 238.00 against its 100.00
    // deposit is why the collect after the meal charges 138.00.
    EXPECT_TRUE(c.run("insert into 账单 (流水,桌号,人次,押金,现金消费,操作员,交班状态,时间,结算) values "
                      "(?,'一楼03','3','100.00','238.00',?,'0','2026-12-12','0'),"
                      "(?,'一楼05','2','60.00','160.00',?,'0','2026-12-12','1')",
                      {kOpenBill, kCashier, kPaidBill, kCashier}));
    // The paid bill's only hand-over row, with hand-over state 0. The shift hand-over's read-back
    // counts that operator's rows at state 1, so it starts at 0.
    EXPECT_TRUE(c.run("insert into 交班 (流水,桌号,消费类型,收入,操作员,交班状态) values "
                      "(?,'一楼05','消费金额','160.00','张三','0')",
                      {kPaidBill}));
    // The two lines under the paid serial match the items the second-consumption payment names.
    EXPECT_TRUE(c.run("insert into 二消表 (名称,数量,单价,编号,自动编号,锅底编号) values "
                      "('可乐','2','10',1,?,0),('啤酒','1','25',2,?,0)",
                      {kPaidBill, kPaidBill}));
    // Goods id 1 is what order goods, take back and redeem points refer to; its stock of 10 and 50
    // points are the figures their read-backs start from.
    EXPECT_TRUE(c.run("insert into 商品 (id,名称,价格,数量,积分,状态) values (1,'啤酒','8',10,'50','1')"));
    EXPECT_TRUE(c.run("insert into 酒水账单 (名称,数量,单价,流水,商品编号,时间) values ('啤酒','3','24',?,'1','2026-12-12')",
                      {kOpenBill}));
    EXPECT_TRUE(c.run("insert into 会员 (卡号,姓名,消费积分,消费次数) values ('8800123','张三',120,3)"));
    // insert ignore leaves a settings row with id 1 untouched if it already exists, so the
    // pay-later mode is only set where that row is absent.
    EXPECT_TRUE(c.run("insert ignore into 设置 (id,消费模式) values (1,'后结算')"));
    open_till();
  }
};

// The writes here take this fixed moment, so nothing they book depends on the clock.
QDateTime now() { return QDateTime(QDate(2026, 12, 12), QTime(19, 5, 7)); }

// The total, deposit, three persons and period prices are the same for both collect cases; only
// serial, table name and table id differ.
CheckoutBill checkout_bill(const QString& serial, const QString& table_name, const QString& table_id) {
  CheckoutBill b;
  b.labels.table_name = table_name;
  b.labels.serial = serial;
  b.labels.total = "238.00";
  b.labels.deposit = "100.00";
  b.table_id = table_id;
  b.person_count = "3";
  b.period_prices = {"28", "38", "18"};
  return b;
}

// The charged amount is parsed from the receivable text and the remark repeats it, so one argument
// sets all three.
CheckoutPayment checkout_payment(const QString& receivable) {
  CheckoutPayment p;
  p.receivable = receivable;
  p.charged = Money::from_text(receivable);
  p.remark = "应收：" + receivable;
  p.operator_name = kCashier;
  p.now = now();
  return p;
}

// What the till reports of one money write, as the window reads it.
enum class Told { Done, Refused, Failed, Unknown };

// Unknown breaks out to the final return, so a value outside the four named ones is also told
// Unknown.
Told told(db::Outcome o) {
  switch (o) {
    case db::Outcome::Done: return Told::Done;
    case db::Outcome::Refused: return Told::Refused;
    case db::Outcome::Failed: return Told::Failed;
    case db::Outcome::Unknown: break;
  }
  return Told::Unknown;
}

struct Write {
  const char* name;
  std::function<Told(LostCommit&)> run;
  // How many times it is in the books (the rows only it writes).
  std::function<QString(LostCommit&)> booked;
};

// Each read-back here starts with a count that is 0 before the write; the retry tests need it to
// read 1 at the end, which they check with left(2).
const Write kWrites[] = {
    {"collect after the meal",
     [](LostCommit& t) {
       // The table id is read from the books rather than fixed, because the seed lets the database
       // assign it.
       const QString table = t.value("select 编号 from 桌台 where 桌号='一楼03'");
       // Pay-later collection of the open bill: 238.00 less the 100.00 deposit leaves 138.00
       // receivable.
       return told(collect_checkout(*t.till, ConsumptionMode::PayLater, checkout_bill(kOpenBill, "一楼03", table),
                                    checkout_payment("138.00"))
                       .outcome);
     },
     [](LostCommit& t) {
       // Hand-over rows, then the bill's settled flag and cash figure, then how many tables still
       // hold the serial, so a change to any of the three shows in the comparison.
       return t.value("select count(*) from 交班 where 流水=? and 消费类型='消费金额'", {kOpenBill}) + "/" +
              t.value("select concat(结算,'/',现金消费) from 账单 where 流水=?", {kOpenBill}) + "/" +
              t.value("select count(*) from 桌台 where 流水=?", {kOpenBill});
     }},
    {"collect paying first",
     [](LostCommit& t) {
       const QString table = t.value("select 编号 from 桌台 where 桌号='一楼04'");
       // The new serial is on no table and no bill before this runs, so all three counts in its
       // read-back start at 0.
       return told(collect_checkout(*t.till, ConsumptionMode::PayFirst, checkout_bill(kNewBill, "一楼04", table),
                                    checkout_payment("238.00"))
                       .outcome);
     },
     [](LostCommit& t) {
       return t.value("select count(*) from 交班 where 流水=? and 消费类型='消费金额'", {kNewBill}) + "/" +
              t.value("select count(*) from 账单 where 流水=?", {kNewBill}) + "/" +
              t.value("select count(*) from 桌台 where 流水=?", {kNewBill});
     }},
    {"second-consumption payment",
     [](LostCommit& t) {
       SecondPayOrder o;
       o.labels.table_name = "一楼05";
       o.labels.serial = kPaidBill;
       o.labels.items = {{"可乐", "2", "10"}, {"啤酒", "1", "25"}};
       o.this_visit = "35";
       return told(collect_second_pay(*t.till, o, {"35.00", kCashier, {}, now()}).outcome);
     },
     [](LostCommit& t) {
       // The second count is the lines still under the paid serial, which starts at 2 from the
       // seed.
       return t.value("select count(*) from 交班 where 流水=? and 消费类型='二次消费金额'", {kPaidBill}) + "/" +
              t.value("select count(*) from 二消表 where 自动编号=?", {kPaidBill});
     }},
    {"clear table",
     [](LostCommit& t) {
       ClearTableRequest r;
       r.order.labels.table_name = "一楼05";
       r.order.labels.serial = kPaidBill;
       r.order.labels.deposit = "60.00";
       r.order.labels.total = "160.00";
       r.order.table_id = t.value("select 编号 from 桌台 where 桌号='一楼05'");
       // The whole 60.00 deposit is handed back.
       r.returned = "60.00";
       r.operator_name = kCashier;
       r.now = now();
       return told(clear_table(*t.till, r));
     },
     [](LostCommit& t) {
       // Deposit-return rows, then tables still holding the paid serial; before the write this
       // reads 0/1.
       return t.value("select count(*) from 交班 where 流水=? and 消费类型='返还押金'", {kPaidBill}) + "/" +
              t.value("select count(*) from 桌台 where 流水=?", {kPaidBill});
     }},
    {"shift hand-over",
     [](LostCommit& t) {
       // The open hand-over rows of that operator are read through the till itself, and the named
       // columns are what shift_totals receives.
       const auto rows = t.till->query_texts(kOpenShiftQuery, {"张三"}, {"流水", "桌号", "消费类型", "收入", "支出"});
       // A failed read is told Failed without the hand-over being attempted.
       if (!rows) return Told::Failed;
       const HandoverResult r = hand_over_shift(*t.till, "张三", shift_totals(*rows), now());
       switch (r.status) {
         case HandoverStatus::Done: return Told::Done;
         case HandoverStatus::Failed: return Told::Failed;
         case HandoverStatus::Unknown: return Told::Unknown;
         // Every other hand-over status counts as a refusal.
         default: return Told::Refused;
       }
     },
     [](LostCommit& t) {
       // Cash hand-over journal entries, then that operator's closed hand-over rows; both are 0
       // before the hand-over.
       return t.value("select count(*) from 日记账 where 摘要='交班现金' and 操作员='张三'") + "/" +
              t.value("select count(*) from 交班 where 操作员='张三' and 交班状态='1'");
     }},
};

// The other money writes: told as the books hold them when the answer or the statement is lost.
struct OtherWrite {
  const char* name;
  const char* lost;  // the statement lost: the COMMIT, or the write itself outside a transaction
  std::function<Told(LostCommit&)> run;
  std::function<QString(LostCommit&)> booked;
};

// Opened maps to Done, Failed and Unknown map to themselves, and any other open result to Refused.
Told told_open(OpenTableResult r) {
  return r == OpenTableResult::Opened ? Told::Done : r == OpenTableResult::Failed ? Told::Failed
         : r == OpenTableResult::Unknown                                        ? Told::Unknown
                                                                                : Told::Refused;
}

// A removed line and a reduced line both count as the write being done.
Told told_take_back(TakeBackResult r) {
  switch (r) {
    case TakeBackResult::Removed:
    case TakeBackResult::Reduced: return Told::Done;
    case TakeBackResult::Failed: return Told::Failed;
    case TakeBackResult::Unknown: return Told::Unknown;
    default: return Told::Refused;
  }
}

// Any redeem result besides Done, Failed and Unknown, such as too few points, is a refusal.
Told told_redeem(members::RedeemResult r) {
  switch (r) {
    case members::RedeemResult::Done: return Told::Done;
    case members::RedeemResult::Failed: return Told::Failed;
    case members::RedeemResult::Unknown: return Told::Unknown;
    default: return Told::Refused;
  }
}

const OtherWrite kOtherWrites[] = {
    {"open a table", "COMMIT",
     [](LostCommit& t) {
       OpenTableRequest r;
       // Opens the free table under the new serial, with two persons and the period band written
       // as three dashed prices.
       r.table_id = t.value("select 编号 from 桌台 where 桌号='一楼04'");
       r.bill.serial = kNewBill;
       r.bill.table_name = "一楼04";
       r.bill.person_count = "2";
       r.bill.operator_name = kCashier;
       r.band = "28-38-18";
       r.now = now();
       return told_open(open_table(*t.till, r));
     },
     [](LostCommit& t) {
       // Bill count for the new serial, 0 before, joined with the free table's state.
       return t.value("select count(*) from 账单 where 流水=?", {kNewBill}) + "/" +
              t.value("select 状态 from 桌台 where 桌号='一楼04'");
     }},
    {"order goods", "COMMIT",
     [](LostCommit& t) {
       // Two of goods id 1 at 8 each go onto the open bill; the read-back pairs its drinks-line
       // count, 1 before, with the stock of 10.
       GoodsPick p;
       p.serial = kOpenBill;
       p.goods_id = "1";
       p.name = "啤酒";
       p.quantity = 2;
       p.unit_price = "8";
       p.keep_stock = true;
       p.now = now();
       return told(order_goods(*t.till, p).outcome);
     },
     [](LostCommit& t) {
       return t.value("select count(*) from 酒水账单 where 流水=?", {kOpenBill}) + "/" +
              t.value("select 数量 from 商品 where id=1");
     }},
    {"take back", "COMMIT",
     [](LostCommit& t) {
       TakeBack b;
       b.serial = kOpenBill;
       // The open bill has only its seeded drinks line, so the single id read here is that line;
       // before the write the read-back starts 3/24.
       b.line_id = t.value("select id from 酒水账单 where 流水=?", {kOpenBill});
       b.count = 1;
       b.keep_stock = true;
       return told_take_back(take_back_line(*t.till, b));
     },
     [](LostCommit& t) {
       return t.value("select concat(数量,'/',单价) from 酒水账单 where 流水=?", {kOpenBill}) + "/" +
              t.value("select 数量 from 商品 where id=1");
     }},
    {"price a line anew", "COMMIT",
     [](LostCommit& t) {
       // The goods cost more since the line was written; an empty pad (a count of 0) prices it anew.
       EXPECT_TRUE(t.other->run("update 商品 set 价格='9' where id=1"));
       TakeBack b;
       b.serial = kOpenBill;
       b.line_id = t.value("select id from 酒水账单 where 流水=?", {kOpenBill});
       b.keep_stock = true;
       return told_take_back(take_back_line(*t.till, b));
     },
     [](LostCommit& t) {
       return t.value("select concat(数量,'/',单价) from 酒水账单 where 流水=?", {kOpenBill}) + "/" +
              t.value("select 数量 from 商品 where id=1");
     }},
    {"change table", "COMMIT",
     [](LostCommit& t) {
       MoveTableRequest r;
       // The source table is described with the seeded values: id, name, serial, opened time,
       // state and total.
       r.from = {t.value("select 编号 from 桌台 where 桌号='一楼03'"), "一楼03", kOpenBill, "2026年12月12日18时30分05秒",
                 "使用中", "238.00"};
       r.to_id = t.value("select 编号 from 桌台 where 桌号='一楼04'");
       r.to_name = "一楼04";
       QString error;
       return told(move_table(*t.till, r, &error));
     },
     [](LostCommit& t) { return t.value("select group_concat(桌号 order by 桌号) from 桌台 where 流水=?", {kOpenBill}); }},
    {"redeem points", "COMMIT",
     [](LostCommit& t) {
       // The member id is read back because the database assigned it; goods id 1 and a cost of 50
       // match the seeded goods' points.
       const members::Redemption r{t.value("select id from 会员").toLongLong(), 1, "啤酒", "50", now(), true};
       return told_redeem(members::redeem_points(*t.till, r).result);
     },
     [](LostCommit& t) {
       // Member points, 120 before, then the number of redemption records, 0 before.
       return t.value("select 消费积分 from 会员") + "/" + t.value("select count(*) from 兑换记录");
     }},
    {"journal entry", "COMMIT",
     [](LostCommit& t) {
       const JournalAddResult r =
           add_journal_entry(*t.till, {"买菜", "35.50", false, kCashier, "2026-12-12", now()});
       // Written wins over unknown, and a result with neither set counts as failed.
       return r.written ? Told::Done : r.unknown ? Told::Unknown : Told::Failed;
     },
     [](LostCommit& t) { return t.value("select count(*) from 日记账 where 摘要='买菜'"); }},
    {"consumption mode switch", "COMMIT",
     [](LostCommit& t) {
       // Frees every table and clears its serial on the direct connection first, so the switch to
       // pay-first runs with no table in use.
       EXPECT_TRUE(t.other->run("update 桌台 set 状态='虚席以待',流水=''"));
       return told(write_consumption_mode(*t.till, "先结算").outcome);
     },
     [](LostCommit& t) { return t.value("select 消费模式 from 设置 where id=1"); }},
    {"goods given back after paying first", "COMMIT",
     [](LostCommit& t) {
       QString error;
       // Books 10.00 of goods given back on the paid bill; the read-back pairs the count of such
       // rows with the bill's cash figure, 160.00 before.
       return told(book_goods_refund(*t.till, {kPaidBill, "一楼05", "10.00", kCashier, now()}, &error));
     },
     [](LostCommit& t) {
       return t.value("select count(*) from 交班 where 流水=? and 消费类型='退还剩余商品'", {kPaidBill}) + "/" +
              t.value("select 现金消费 from 账单 where 流水=?", {kPaidBill});
     }},
    {"reserve a table", "update",
     [](LostCommit& t) {
       // Moves the free table from free to reserved; here the lost statement is the update itself.
       const long long id = t.value("select 编号 from 桌台 where 桌号='一楼04'").toLongLong();
       return told(change_table_state(*t.till, id, TableState::Free, TableState::Reserved));
     },
     [](LostCommit& t) { return t.value("select 状态 from 桌台 where 桌号='一楼04'"); }},
};

}  // namespace

// Each other write is checked once under each kind of loss.
TEST(LostCommit, TheOtherMoneyWritesAreToldAsBooked) {
  for (const Loss loss : {Loss::AnswerAfterServer, Loss::StatementBeforeServer})
    expect_told_as_booked<LostCommit>(kOtherWrites, loss);
}

// A write whose COMMIT (or its answer) is lost is told as it stands in the books, and a retry
// books it exactly once: refused when it was already in, done when it was not.
TEST(LostCommit, EachMoneyWriteIsToldAsBookedAndBooksOnceOnRetry) {
  // The report expected for the first run and for the retry under one kind of loss.
  struct Case {
    Loss loss;
    Told first;
    Told retry;
  };
  // With the answer lost, the server has committed, so the first run is Done and the retry is
  // refused. With the statement lost before the server, nothing was written, so the first run is
  // Failed and the retry is Done.
  const Case cases[] = {
      {Loss::AnswerAfterServer, Told::Done, Told::Refused},
      {Loss::StatementBeforeServer, Told::Failed, Told::Done},
  };
  for (const Write& w : kWrites) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.name) + (c.loss == Loss::AnswerAfterServer ? ": answer lost" : ": COMMIT lost"));
      // A fresh fixture for each write and case, so every run starts from the seeded books.
      LostCommit t;
      ASSERT_TRUE(t.till);
      const QString before = w.booked(t);
      // The forwarder is armed only after the first read-back, so the starting state is read
      // before any loss.
      t.forwarder.arm(c.loss);
      EXPECT_EQ(w.run(t), c.first);
      // Exactly one loss shows the armed statement was met during this run.
      EXPECT_EQ(t.forwarder.losses(), 1);
      // What the books hold agrees with what the till said.
      if (c.first == Told::Failed) {
        EXPECT_EQ(w.booked(t), before);
      } else {
        EXPECT_NE(w.booked(t), before);
      }
      const QString after_first = w.booked(t);
      EXPECT_EQ(w.run(t), c.retry);
      // A refused retry must leave the books as they stood after the first run.
      if (c.retry == Told::Refused) {
        EXPECT_EQ(w.booked(t), after_first);
      }
      // The leading count reads 1 either way, after Done then Refused or after Failed then Done.
      EXPECT_EQ(w.booked(t).left(2), "1/") << w.booked(t).toStdString();
    }
  }
}

// A hop between till and server (a NAT, a proxy: the forwarder reaches the server from a port of
// its own) holds the COMMIT past the till's read time-out and hands it on later. Whatever the
// till says, the books agree once the hop is done with it, and a retry books the write once.
TEST(LostCommit, ACommitHeldByAHopPastTheReadTimeOutIsToldAsTheBooksEndUp) {
  for (const Write& w : kWrites) {
    // Only the collect after the meal and the shift hand-over are run against a held COMMIT.
    if (std::string(w.name) != "collect after the meal" && std::string(w.name) != "shift hand-over") continue;
    SCOPED_TRACE(w.name);
    LostCommit t;
    // The till is reopened from the database's own params, pointed at the forwarder's port with
    // shorter read time-outs.
    db::ConnectParams p = t.database.params();
    p.port = t.forwarder.port();
    p.read_timeout = 1;
    // Room to end the lost session and read the books on a busy machine, still within the hold.
    p.read_back_timeout = 2;
    t.till = db::Connection::open(p);
    ASSERT_TRUE(t.till);
    const QString before = w.booked(t);
    // The COMMIT is held for 3000 before being handed on, and false keeps the server reachable
    // throughout.
    t.forwarder.arm(Loss::HeldThenForwarded, "COMMIT", false, 3000);
    const Told said = w.run(t);
    EXPECT_EQ(t.forwarder.losses(), 1);
    EXPECT_NE(said, Told::Unknown) << "the lost session could be ended and the books read";
    // Polls in 20 ms steps for up to 20 seconds until the held COMMIT has been handed on, so the
    // books are read only after it reached the server.
    for (int waited = 0; waited < 20000 && t.forwarder.handed_on() == 0; waited += 20) QThread::msleep(20);
    ASSERT_EQ(t.forwarder.handed_on(), 1);
    // Told Failed means the books must still lack the write after the hop let the COMMIT through,
    // and the retry books it. Otherwise the write is in and the retry is refused.
    if (said == Told::Failed) {
      EXPECT_EQ(w.booked(t), before) << "told not written, then booked";
      EXPECT_EQ(w.run(t), Told::Done);
    } else {
      EXPECT_NE(w.booked(t), before);
      EXPECT_EQ(w.run(t), Told::Refused);
    }
    EXPECT_EQ(w.booked(t).left(2), "1/") << w.booked(t).toStdString();
  }
}

// When the server stays out of reach after the lost answer, the till cannot know: it says so,
// and once the server is back the write is in the books once and a retry is refused.
TEST(LostCommit, AnOutcomeThatCannotBeReadBackIsToldUnknown) {
  for (const Write& w : kWrites) {
    SCOPED_TRACE(w.name);
    LostCommit t;
    ASSERT_TRUE(t.till);
    // The third argument keeps the server out of reach after the answer is lost, so the till
    // cannot read back the outcome.
    t.forwarder.arm(Loss::AnswerAfterServer, "COMMIT", true);
    EXPECT_EQ(w.run(t), Told::Unknown);
    // The connection itself also records that its last outcome is unknown.
    EXPECT_TRUE(t.till->outcome_unknown());
    // admit makes the server reachable again before the books are read.
    t.forwarder.admit();
    // The server did commit, so exactly one booking shows once it is reachable.
    EXPECT_EQ(w.booked(t).left(2), "1/") << w.booked(t).toStdString();
    EXPECT_EQ(w.run(t), Told::Refused);
  }
}

// The unknown hand-over message names the hand-over and journal pages to check and warns against a
// direct retry. It ends with the driver's error after a colon and must not also claim that nothing
// was written.
TEST(LostCommit, UnknownOutcomeMessagesPointToWhereToCheck) {
  HandoverResult r;
  r.status = HandoverStatus::Unknown;
  r.error = "Lost connection to server during query";
  EXPECT_EQ(r.message(),
            "交班结果未知：提交后与数据库的连接中断，无法确认是否已经写入。请到交班页面和日记账页面查看本次交班，"
            "核对后再操作，不要直接重试：Lost connection to server during query");
  EXPECT_FALSE(r.message().contains("没有写入任何数据"));
}
