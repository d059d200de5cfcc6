/*
 * Tests hand_over_shift with several connections to one test database acting as terminals. A
 * hand-over closes the operator's open 交班 rows by moving 交班状态 from '0' to '1', and books their net
 * as one 日记账 entry, but only while the rows still match the totals the operator was shown. The
 * tests cover refusals for nothing open and a negative net, a list gone stale, an insert arriving
 * mid hand-over, two terminals handing over at once, and a failing journal insert. Triggers on 日记账
 * hold the hand-over's transaction open so that these races can be staged.
 */
#include <QDateTime>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "backoffice/stores/ledger_totals.h"
#include "backoffice/stores/shift_handover.h"
#include "test_db.h"
#include "test_helpers.h"

namespace {

// Two terminals on one database; the operator of the hand-over is 张三.
class ShiftHandover : public ::testing::Test {
 protected:
  // b_ plays the other terminal that writes rows; a_ reads, counts and hands over.
  void SetUp() override {
    a_ = db_.connect();
    b_ = db_.connect();
    ASSERT_TRUE(a_ && b_);
  }
  void add_row(db::Connection& c, const QString& income, const QString& expense, const QString& who = "张三") {
    // Every row has the same serial, table and time; only income, expense and operator vary
    // between cases.
    ASSERT_TRUE(c.run("insert into 交班 set 流水='20140524090503',桌号='A01',消费类型='消费金额',收入=?,支出=?,"
                      "操作员=?,交班状态='0',时间='2014-05-24',详细时间='2014-05-24 09:05:03'",
                      {income, expense, who}))
        << c.last_error().toStdString();
  }
  // What the shift page shows for the operator right now.
  CashTotals shown(db::Connection& c, const QString& who = "张三") {
    // shift_totals is computed from the operator's open rows; a failed query yields the totals of
    // an empty list after failing the test.
    auto rows = c.query_texts(kOpenShiftQuery, {who}, {"流水", "桌号", "消费类型", "收入", "支出", "操作员", "详细时间"});
    EXPECT_TRUE(rows);
    return shift_totals(rows ? *rows : ListRows{});
  }
  QString count(const QString& sql) { return first_value(*a_, sql); }
  // A fixed clock, so the journal's 时间 and 详细时间 can be compared exactly.
  static QDateTime now() { return QDateTime::fromString("2014-05-24 22:10:00", "yyyy-MM-dd HH:mm:ss"); }

  TestDatabase db_;
  std::unique_ptr<db::Connection> a_, b_;
};

}  // namespace

TEST_F(ShiftHandover, RefusalsChangeNothing) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> rows;
    HandoverStatus status;
    QString message;
  };
  const Case cases[] = {
      {{}, HandoverStatus::NothingOpen, "交班失败！没有可交班的项目,施主请回把！"},
      {{{"10.00", ""}, {"", "10.01"}}, HandoverStatus::Negative, "交班失败！现在是负数不可以交班."},
  };
  // Each case empties 交班 first. In the second case the net is 10.00 − 10.01 = −0.01, which is
  // refused as Negative; in both cases every row stays open and no journal entry is written.
  for (const Case& c : cases) {
    ASSERT_TRUE(a_->run("delete from 交班"));
    for (const auto& [in, out] : c.rows) add_row(*b_, in, out);
    const HandoverResult r = hand_over_shift(*a_, "张三", shown(*a_), now());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.message(), c.message);
    EXPECT_EQ(count("select count(*) from 交班 where 交班状态='0'"), QString::number(c.rows.size()));
    EXPECT_EQ(count("select count(*) from 日记账"), "0");
  }
}

TEST_F(ShiftHandover, ClosesTheOperatorsRowsAndBooksTheirNet) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> rows;
    const char* booked;
  };
  const Case cases[] = {
      {{{"128.50", ""}, {"50.00", ""}, {"", "50.00"}}, "128.50"},
      // Equal income and expense: zero is handed over, never a minus zero refused.
      {{{"1.80", ""}, {"", "0.36"}, {"", "1.44"}}, "0.00"},
  };
  // First case: 128.50 + 50.00 − 50.00 = 128.50. Second case: 1.80 − 0.36 − 1.44 = 0.00.
  for (const Case& c : cases) {
    ASSERT_TRUE(a_->run("delete from 交班") && a_->run("delete from 日记账"));
    for (const auto& [in, out] : c.rows) add_row(*b_, in, out);
    // Another operator's row, which must stay open and stay out of 张三's total.
    add_row(*b_, "99.00", "", "李四");
    const CashTotals seen = shown(*a_);
    // Round trips are counted only around the hand-over, so the query in shown is left out.
    const std::uint64_t trips = a_->round_trips();
    const HandoverResult r = hand_over_shift(*a_, "张三", seen, now());
    ASSERT_EQ(r.status, HandoverStatus::Done) << r.error.toStdString();
    EXPECT_EQ(a_->round_trips() - trips, 3u) << "the locking read, the rows closed with the entry, the COMMIT";
    EXPECT_EQ(r.message(), "交班成功！账目会填写到日记账栏目里");
    EXPECT_EQ(r.booked.to_text(), c.booked);
    EXPECT_EQ(count("select count(*) from 交班 where 操作员='张三' and 交班状态='1'"), QString::number(c.rows.size()));
    EXPECT_EQ(count("select count(*) from 交班 where 操作员='李四' and 交班状态='0'"), "1");
    auto journal = a_->query("select * from 日记账");
    ASSERT_TRUE(journal && journal->size() == 1);
    const db::Row& e = journal->rows.front();
    EXPECT_EQ(e["摘要"], "交班现金");
    EXPECT_EQ(e["收入"], c.booked);
    EXPECT_EQ(e["支出"], "");
    EXPECT_EQ(e["操作员"], "张三");
    EXPECT_EQ(e["时间"], "2014-05-24");
    EXPECT_EQ(e["详细时间"], "2014-05-24 22:10:00");
  }
}

TEST_F(ShiftHandover, ARowAddedAfterTheListWasFilledIsNeverBookedUnseen) {
  add_row(*b_, "100.00", "");
  const CashTotals seen = shown(*a_);
  add_row(*b_, "20.00", "");  // another terminal takes a payment meanwhile
  const HandoverResult r = hand_over_shift(*a_, "张三", seen, now());
  // The list saw 100.00 but the open rows now come to 120.00, so the hand-over is refused as
  // Changed and nothing is closed or booked.
  EXPECT_EQ(r.status, HandoverStatus::Changed);
  EXPECT_EQ(count("select count(*) from 交班 where 交班状态='0'"), "2");
  EXPECT_EQ(count("select count(*) from 日记账"), "0");
  // Refilled, the list shows both and they are handed over together.
  const HandoverResult again = hand_over_shift(*a_, "张三", shown(*a_), now());
  ASSERT_EQ(again.status, HandoverStatus::Done);
  EXPECT_EQ(count("select 收入 from 日记账"), "120.00");
}

TEST_F(ShiftHandover, AnInsertDuringTheHandOverWaitsAndStaysOpen) {
  add_row(*b_, "100.00", "");
  // The journal insert waits at a gate the test holds (a named lock, named for this test's
  // database), keeping the hand-over's transaction open until the other terminal's insert has
  // come and waits (or went through).
  const QString gate_name = "gate_" + db_.name();
  auto gate = db_.connect();
  // A timeout of 0 returns "1" only if the lock was free, so from here the test holds the gate.
  ASSERT_EQ(first_value(*gate, "select get_lock('" + gate_name + "', 0)"), "1");
  // Every journal insert now waits up to 60 s for the lock the test holds.
  ASSERT_TRUE(a_->run("create trigger slow_journal before insert on 日记账 for each row "
                      "set @gate = get_lock('" + gate_name + "', 60)"));
  // b_'s server thread id, used below to find its insert waiting on a lock.
  const QString b_id = first_value(*b_, "select connection_id()");
  const CashTotals seen = shown(*a_);
  HandoverResult r;
  // The hand-over runs on its own connection so that a_ stays free for the counting queries.
  std::thread handover([&] {
    auto terminal = db_.connect();
    r = hand_over_shift(*terminal, "张三", seen, now());
  });
  // Asks every `ms` for 20 s at most.
  const auto until = [](int ms, const std::function<bool()>& done) {
    for (int waited = 0; waited < 20000 && !done(); waited += ms)
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return done();
  };
  // One session of this database waiting in 'User lock' means the hand-over is parked at the
  // trigger, inside its transaction.
  const bool at_gate = until(5, [&] {
    return count("select count(*) from information_schema.processlist where db=database() and state='User lock'") == "1";
  });
  std::atomic<bool> added = false;
  // Inserts another row for 张三 while the hand-over's transaction is still open; added turns true
  // only once the insert has returned.
  std::thread adder([&] {
    add_row(*b_, "20.00", "");
    added = true;
  });
  // The server refreshes its list of transactions only when nobody asked for 100 ms.
  const bool insert_came = at_gate && until(150, [&] {
    return added || count("select count(*) from information_schema.innodb_trx where trx_state='LOCK WAIT' "
                          "and trx_mysql_thread_id=" + b_id) == "1";
  });
  // Releasing the gate lets the journal insert and the hand-over finish; the joins come before the
  // assertions so that no thread outlives the test.
  EXPECT_EQ(first_value(*gate, "select release_lock('" + gate_name + "')"), "1");
  adder.join();
  handover.join();
  ASSERT_TRUE(at_gate) << "the hand-over never reached its journal insert";
  ASSERT_TRUE(insert_came) << "the other terminal's insert never reached the server";
  ASSERT_EQ(r.status, HandoverStatus::Done) << r.error.toStdString();
  // Only the 100.00 row seen on the list is booked; the 20.00 row inserted meanwhile stays open.
  EXPECT_EQ(count("select 收入 from 日记账"), "100.00");
  EXPECT_EQ(count("select 收入 from 交班 where 交班状态='0'"), "20.00");
  EXPECT_EQ(count("select 收入 from 交班 where 交班状态='1'"), "100.00");
}

TEST_F(ShiftHandover, TwoTerminalsHandingOverAtOnceBookOnce) {
  add_row(*b_, "30.00", "");
  add_row(*b_, "12.50", "");
  // The half-second pause on each journal insert keeps the first hand-over's transaction open long
  // enough for the second to run into it.
  ASSERT_TRUE(a_->run("create trigger slow_journal before insert on 日记账 for each row set @pause = sleep(0.5)"));
  const CashTotals seen_a = shown(*a_), seen_b = shown(*b_);
  HandoverResult ra, rb;
  std::thread first([&] {
    auto terminal = db_.connect();
    ra = hand_over_shift(*terminal, "张三", seen_a, now());
  });
  std::thread second([&] {
    auto terminal = db_.connect();
    rb = hand_over_shift(*terminal, "张三", seen_b, now());
  });
  first.join();
  second.join();
  // Both lists show 30.00 + 12.50 = 42.50; exactly one terminal books it, and the other is refused
  // as Changed.
  const int done = (ra.status == HandoverStatus::Done) + (rb.status == HandoverStatus::Done);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(ra.status == HandoverStatus::Changed || rb.status == HandoverStatus::Changed);
  EXPECT_EQ(count("select count(*) from 日记账"), "1");
  EXPECT_EQ(count("select 收入 from 日记账"), "42.50");
  EXPECT_EQ(count("select count(*) from 交班 where 交班状态='1'"), "2");
}

TEST_F(ShiftHandover, AFailingJournalInsertLeavesEveryRowOpen) {
  add_row(*b_, "100.00", "");
  add_row(*b_, "", "30.00");
  // The trigger makes every journal insert fail with the message "journal closed".
  ASSERT_TRUE(a_->run("create trigger no_journal before insert on 日记账 for each row "
                      "signal sqlstate '45000' set message_text = 'journal closed'"));
  const HandoverResult r = hand_over_shift(*a_, "张三", shown(*a_), now());
  EXPECT_EQ(r.status, HandoverStatus::Failed);
  EXPECT_EQ(r.message(), "交班失败！\n" + r.error) << "the hand-over says why";
  EXPECT_TRUE(r.error.contains("journal closed")) << r.error.toStdString();
  EXPECT_EQ(count("select count(*) from 交班 where 交班状态='0'"), "2");
  EXPECT_EQ(count("select count(*) from 日记账"), "0");
  // The failed hand-over leaves no transaction open on the connection, so a_ can be used again as
  // usual.
  EXPECT_FALSE(a_->in_transaction());
}
