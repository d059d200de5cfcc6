#pragma once
#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>

#include "commit_forwarder.h"
#include "test_db.h"
#include "test_helpers.h"

// A fresh database with a direct connection (`other`) that sets up and checks, and the till's
// connection through a forwarder that can lose one statement.
struct LostWriteFixture {
  LostWriteFixture() : other(database.connect()) {}
  // Opens the till's connection, once the rows are set up.
  void open_till() {
    db::ConnectParams p = database.params();
    p.port = forwarder.port();
    p.read_back_timeout = 1;  // how long the read-back waits for a server out of reach
    till = db::Connection::open(p);
    EXPECT_TRUE(till);
  }
  QString value(const QString& sql, const db::Values& values = {}) { return first_value(*other, sql, values); }

  TestDatabase database;
  CommitForwarder forwarder{test_server_params().port};
  std::unique_ptr<db::Connection> other, till;
};

// Runs each write of `cases` on a fresh `Fixture` (a LostWriteFixture) and loses the write's statement (`lost`) as `loss` says. Only the answer lost:
// the write is told Done and is in the books; the statement lost before the server: told
// Failed and the books are as before. Each case has `name`, `lost`, `run(Fixture&)` (what the
// till tells, an enum naming Done and Failed) and `booked(Fixture&)` (what the books hold).
template <typename Fixture, typename Cases>
void expect_told_as_booked(const Cases& cases, CommitForwarder::Loss loss) {
  for (const auto& w : cases) {
    SCOPED_TRACE(std::string(w.name) +
                 (loss == CommitForwarder::Loss::AnswerAfterServer ? ": answer lost" : ": statement lost"));
    Fixture t;
    ASSERT_TRUE(t.till);
    const auto before = w.booked(t);
    t.forwarder.arm(loss, w.lost);
    const auto said = w.run(t);
    using Told = decltype(said);
    EXPECT_EQ(t.forwarder.losses(), 1);
    if (loss == CommitForwarder::Loss::AnswerAfterServer) {
      EXPECT_EQ(said, Told::Done);
      EXPECT_NE(w.booked(t), before);
    } else {
      EXPECT_EQ(said, Told::Failed);
      EXPECT_EQ(w.booked(t), before);
    }
  }
}
