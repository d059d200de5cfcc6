#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "commit_forwarder.h"
#include "private_server.h"
#include "test_db.h"
#include "test_helpers.h"

namespace {

using Loss = CommitForwarder::Loss;

// Whether the journal row of the write is there.
std::optional<bool> row_there(db::Connection& c) {
  const auto r = c.query("select 1 from 日记账 where 摘要='outcome'");
  if (!r) return std::nullopt;
  return !r->empty();
}

// A held statement is handed on this long after it came: past the till's read time-out (1 s).
constexpr int kHoldMs = 3000;

// Until the forwarder has handed on what it held and the server has answered it.
bool held_statement_handed_on(const CommitForwarder& forwarder) {
  for (int waited = 0; waited < 20000 && forwarder.handed_on() == 0; waited += 20) QThread::msleep(20);
  return forwarder.handed_on() > 0;
}

}  // namespace

// Only a lost COMMIT, or a lost write outside a transaction, leaves the outcome open; a loss
// anywhere else inside a transaction is a known failure. The read-back then tells what the
// server did.
TEST(WriteOutcome, OnlyAWriteThatMayHaveBeenAppliedIsUnknownAndTheReadBackSettlesIt) {
  struct Case {
    const char* name;
    bool in_transaction;
    const char* lost;  // the statement the forwarder loses
    Loss loss;
    bool unknown;             // what the layer says of the failure
    db::Outcome resolved;     // after the read-back (unknown ones only)
    const char* rows;         // in the books afterwards
  } cases[] = {
      {"autocommit insert, answer lost", false, "insert", Loss::AnswerAfterServer, true, db::Outcome::Done, "1"},
      {"autocommit insert, statement lost", false, "insert", Loss::StatementBeforeServer, true, db::Outcome::Failed, "0"},
      {"COMMIT answered by nobody", true, "COMMIT", Loss::AnswerAfterServer, true, db::Outcome::Done, "1"},
      {"COMMIT lost on its way", true, "COMMIT", Loss::StatementBeforeServer, true, db::Outcome::Failed, "0"},
      {"insert in a transaction, answer lost", true, "insert", Loss::AnswerAfterServer, false, {}, "0"},
      {"insert in a transaction, statement lost", true, "insert", Loss::StatementBeforeServer, false, {}, "0"},
      // The forwarder reaches the server from a port of its own, as a NAT or a proxy does.
      {"COMMIT held past the read time-out by a hop", true, "COMMIT", Loss::HeldThenForwarded, true, db::Outcome::Failed, "0"},
      {"autocommit insert held past the read time-out by a hop", false, "insert", Loss::HeldThenForwarded, true,
       db::Outcome::Failed, "0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestDatabase database;
    CommitForwarder forwarder(test_server_params().port);
    db::ConnectParams p = database.params();
    p.port = forwarder.port();
    p.read_timeout = 1;
    const std::unique_ptr<db::Connection> till = db::Connection::open(p);
    const std::unique_ptr<db::Connection> other = database.connect();
    ASSERT_TRUE(till && other);
    forwarder.arm(k.loss, k.lost, false, kHoldMs);
    bool ok = false;
    if (k.in_transaction) {
      db::Transaction tx(*till);
      ok = tx.ok() && till->run("insert into 日记账 set 摘要='outcome',收入='1.00'") && tx.commit();
    } else {
      ok = till->run("insert into 日记账 set 摘要='outcome',收入='1.00'");
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(forwarder.losses(), 1);
    EXPECT_EQ(till->outcome_unknown(), k.unknown);
    EXPECT_EQ(till->failure(), k.unknown ? db::Outcome::Unknown : db::Outcome::Failed);
    EXPECT_FALSE(till->last_error().isEmpty());
    if (k.unknown) {
      const QString lost_error = till->last_error();
      EXPECT_EQ(db::resolve_unknown(*till, row_there), k.resolved);
      EXPECT_EQ(till->last_error(), lost_error);  // the server's words stay for the message
    }
    // Whatever the hop hands on late finds the session gone: the books stay as told.
    if (k.loss == Loss::HeldThenForwarded) {
      EXPECT_TRUE(held_statement_handed_on(forwarder));
    }
    EXPECT_EQ(first_value(*other, "select count(*) from 日记账"), k.rows);
    // The connection serves again, in place.
    EXPECT_TRUE(till->run("insert into 日记账 set 摘要='again'"));
    EXPECT_FALSE(till->outcome_unknown());
  }
}

// The server restarted while a COMMIT was held on its way: the open transaction went with the old
// run, and the session that holds the lost one's id in the new run is another terminal's, left
// alone. The outcome is read back at once.
TEST(WriteOutcome, AfterARestartTheLostSessionIsGoneAndTheSessionWithItsIdIsLeftAlone) {
  PrivateServer server;
  const std::unique_ptr<db::Connection> admin = db::Connection::open(server.params());
  ASSERT_TRUE(admin);
  ASSERT_TRUE(admin->run("create database t_restart"));
  ASSERT_TRUE(admin->run("create table t_restart.t (id int primary key) engine=InnoDB"));
  // Ids the new run will not have reached when the test takes the lost one.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(db::Connection::open(server.params()));
  // The run is known only once it has lasted past its first second.
  QThread::msleep(1100);
  CommitForwarder forwarder(server.port());
  db::ConnectParams p = server.params("t_restart");
  p.port = forwarder.port();
  p.read_timeout = 1;
  p.read_back_timeout = 8;
  const std::unique_ptr<db::Connection> till = db::Connection::open(p);
  ASSERT_TRUE(till);
  const long long lost = first_value(*till, "select connection_id()").toLongLong();
  forwarder.arm(Loss::HeldThenForwarded, "COMMIT", false, 60000);
  {
    db::Transaction tx(*till);
    ASSERT_TRUE(tx.ok() && till->run("insert into t values (1)"));
    EXPECT_FALSE(tx.commit());
  }
  ASSERT_TRUE(till->outcome_unknown());
  server.kill();
  server.start();
  // Another terminal's session takes the lost one's id in the new run.
  std::vector<std::unique_ptr<db::Connection>> others;
  db::Connection* holder = nullptr;
  while (!holder && others.size() < 200) {
    others.push_back(db::Connection::open(server.params("t_restart")));
    ASSERT_TRUE(others.back());
    const long long id = first_value(*others.back(), "select connection_id()").toLongLong();
    ASSERT_LE(id, lost) << "the new run handed out the lost id before the test could take it";
    if (id == lost) holder = others.back().get();
  }
  ASSERT_TRUE(holder);
  ASSERT_TRUE(holder->run("start transaction"));
  ASSERT_TRUE(holder->run("insert into t values (2)"));
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(db::resolve_unknown(*till, [](db::Connection& c) -> std::optional<bool> {
              const auto r = c.query("select 1 from t where id=1");
              if (!r) return std::nullopt;
              return !r->empty();
            }),
            db::Outcome::Failed);
  EXPECT_LT(timer.elapsed(), 5000) << "a restart is seen, not waited out";
  EXPECT_TRUE(holder->run("commit")) << "the other terminal's session was ended: " << holder->last_error().toStdString();
}

// A server found not answering between a transaction's statements (the window's watch says so)
// refuses its COMMIT and ROLLBACK here: what it already holds of the transaction must not stay
// open there, for the session's next statements to commit behind the cashier's "not written".
TEST(WriteOutcome, ATransactionRefusedAfterItsFirstStatementIsRolledBackOnTheServer) {
  TestDatabase database;
  auto till = database.connect();
  auto other = database.connect();
  ASSERT_TRUE(till && other);
  bool answering = true;
  till->set_server_watch([&answering] { return answering; }, {});
  const QString insert =
      "insert into 日记账 (摘要,收入,支出,操作员,时间,详细时间) values (?,'1.00','','admin','2026-12-13','2026-12-13 10:00:00')";
  {
    db::Transaction refused(*till);
    ASSERT_TRUE(till->run(insert, {QString("refused")}));
    answering = false;
    EXPECT_FALSE(refused.commit());
    EXPECT_EQ(till->failure(), db::Outcome::Failed);
  }
  answering = true;
  {
    db::Transaction next(*till);
    ASSERT_TRUE(till->run(insert, {QString("next")}));
    ASSERT_TRUE(next.commit());
  }
  EXPECT_EQ(first_value(*other, "select count(*) from 日记账 where 摘要='refused'"), "0");
  EXPECT_EQ(first_value(*other, "select count(*) from 日记账 where 摘要='next'"), "1");
}
