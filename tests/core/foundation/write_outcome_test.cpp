#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "commit_forwarder.h"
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
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestDatabase database;
    CommitForwarder forwarder(test_server_params().port);
    db::ConnectParams p = database.params();
    p.port = forwarder.port();
    const std::unique_ptr<db::Connection> till = db::Connection::open(p);
    const std::unique_ptr<db::Connection> other = database.connect();
    ASSERT_TRUE(till && other);
    forwarder.arm(k.loss, k.lost);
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
    EXPECT_EQ(first_value(*other, "select count(*) from 日记账"), k.rows);
    // The connection serves again, in place.
    EXPECT_TRUE(till->run("insert into 日记账 set 摘要='again'"));
    EXPECT_FALSE(till->outcome_unknown());
  }
}
