/*
 * Runs the connection layer against a test server. It covers how question marks are filled,
 * literal LIKE matching, guarded updates and their three outcomes, list queries that read only
 * named columns, and flat tables. It also covers whole-transaction retry after a lost deadlock,
 * the session time-outs set at connect, and lock-wait refusals worded by table. Each DbLayer test
 * gets its own TestDatabase and one connection `c`. Tests that need a second session open it from
 * the same database, with database.connect() or Connection::open on altered params. The lock tests
 * depend on order: the holder takes its row locks inside a Transaction before `c` asks for them.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <future>
#include <thread>

#include "store_fixture.h"

namespace {

// Members are built in declaration order, so `database` exists before `c` is connected from it.
// They are destroyed in reverse, so `c` goes before its database; swapping the two fields would
// break both.
class DbLayer : public ::testing::Test {
 protected:
  TestDatabase database;
  std::unique_ptr<db::Connection> c = database.connect();
};

// The table checks three things about format. A mark is filled only outside single, double and
// backtick quotes, and this holds across backslash-escaped and doubled quotes. Text values are
// quoted with a backslash before an inner quote. The number of marks must equal the number of
// values exactly, or nothing is returned.
TEST_F(DbLayer, MarksAreFilledOnlyOutsideQuotesAndMustMatchTheValues) {
  struct Case {
    const char* sql;
    db::Values values;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"select ?", {"a'b"}, "select 'a\\'b'"},
      {"select ?, ?", {db::Value::null(), 42}, "select NULL, 42"},
      {"select * from t where a like 'x?y' and b=?", {"1.00"}, "select * from t where a like 'x?y' and b='1.00'"},
      {"select \"?\", `a?`, ?", {7}, "select \"?\", `a?`, 7"},
      {"select 'it\\'s ?', ?", {"v"}, "select 'it\\'s ?', 'v'"},
      {"select 'a''?', ?", {"v"}, "select 'a''?', 'v'"},
      {"update t set a=?, b=? where id=?", {"1"}, nullptr},
      {"select ?", {"1", "2"}, nullptr},
      {"select 1", {"extra"}, nullptr},
      {"select '?'", {}, "select '?'"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sql);
    // format yields an optional: for example "select ?" with a'b becomes select 'a\'b'. Three
    // marks with one value, one mark with two values, or no mark with one value all give no value.
    const std::optional<QString> out = c->format(k.sql, k.values);
    if (k.expected) {
      ASSERT_TRUE(out.has_value()) << c->last_error();
      EXPECT_EQ(*out, QString::fromUtf8(k.expected));
    } else {
      EXPECT_FALSE(out.has_value());
      // A refusal always leaves a non-empty error text, so callers can report why the statement
      // was dropped.
      EXPECT_FALSE(c->last_error().isEmpty());
    }
  }
  // A refused statement is not sent at all.
  EXPECT_FALSE(c->run("insert into 日记账 (摘要, 收入) values (?, ?)", {"only one"}));
  // Counting 0 rows assumes the fixture's table starts empty; any inserted row would show that run
  // sent the statement despite the refused format.
  EXPECT_EQ(first_value(*c, "select count(*) from 日记账"), "0");
}

// db::Value::like puts the given wildcards around the typed text and makes %, _ and backslash
// inside it match only themselves. So "50%" finds "50%" but not "50x", and "a_b" does not find
// "axb". Plain "b" becomes a contains-search that finds all four rows holding b.
TEST_F(DbLayer, TypedLikeTextMatchesLiterally) {
  for (const char* text : {"ab", "a\\b", "50%", "50x", "a_b", "axb", "雪碧%_\\"})
    ASSERT_TRUE(c->run("insert into 日记账 (摘要) values (?)", {text}));
  struct Case {
    const char* typed;
    const char* matches;  // the rows found, joined by "|"
  } cases[] = {
      {"a\\b", "a\\b"}, {"50%", "50%"}, {"a_b", "a_b"}, {"%_\\", "雪碧%_\\"}, {"b", "a\\b|a_b|ab|axb"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    auto rows = c->query("select 摘要 from 日记账 where 摘要 like ? order by 摘要",
                         {db::Value::like("%", QString::fromUtf8(k.typed), "%")});
    ASSERT_TRUE(rows);
    QStringList found;
    for (const db::Row& r : rows->rows) found << r["摘要"];
    // Sorting again in C++ makes the comparison independent of how the server's collation orders
    // the rows.
    found.sort();
    EXPECT_EQ(found.join("|"), QString::fromUtf8(k.matches));
  }
}

// run_guarded compares the rows the statement matched with the expected count. It gives Done on
// equality and Refused on a difference. It gives Failed when the statement errors or its marks and
// values do not agree. Matched rows count even when unchanged: the unfiltered update matches two
// rows, so expecting 1 is Refused and expecting 2 is Done.
TEST_F(DbLayer, GuardedWritesSayWhetherTheExpectedRowsMatched) {
  ASSERT_TRUE(c->run("insert into 桌台 (桌号, 状态) values ('A1', '虚席以待'), ('A2', '使用中')"));
  struct Case {
    const char* sql;
    db::Values values;
    std::uint64_t expected;
    db::Outcome outcome;
  } cases[] = {
      {"update 桌台 set 状态='使用中' where 桌号=? and 状态 in ('虚席以待')", {"A1"}, 1, db::Outcome::Done},
      // Another terminal was first: the state no longer matches.
      {"update 桌台 set 状态='使用中' where 桌号=? and 状态 in ('虚席以待')", {"A1"}, 1, db::Outcome::Refused},
      // Matched but unchanged still counts as the row being there.
      {"update 桌台 set 状态='使用中' where 桌号=?", {"A2"}, 1, db::Outcome::Done},
      {"update 桌台 set 状态='使用中'", {}, 1, db::Outcome::Refused},
      {"update 桌台 set 状态='使用中'", {}, 2, db::Outcome::Done},
      {"update 没有的表 set a=1", {}, 1, db::Outcome::Failed},
      {"update 桌台 set 状态=? where 桌号=?", {"x"}, 1, db::Outcome::Failed},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sql);
    EXPECT_EQ(c->run_guarded(k.sql, k.values, k.expected), k.outcome);
  }
}

TEST_F(DbLayer, ListQueriesReadOnlyTheNamedColumnsAndFailAsAWhole) {
  ASSERT_TRUE(c->run("insert into 会员 (卡号, 姓名, 手机) values ('001', '张三', NULL), ('002', '李四', '138')"));
  // query_texts returns one QStringList per row, holding only the named columns in the order they
  // were named, whatever the select list returns.
  auto rows = c->query_texts("select * from 会员 where 卡号>=? order by 卡号", {"001"}, {"手机", "卡号"});
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  // Card 001 has a NULL phone, which comes back as empty text.
  EXPECT_EQ((*rows)[0], QStringList({"", "001"}));
  EXPECT_EQ((*rows)[1], QStringList({"138", "002"}));
  // A failed list query returns no value at all, so callers can tell failure apart from zero rows.
  EXPECT_FALSE(c->query_texts("select * from 没有", {}, {"x"}).has_value());
  EXPECT_FALSE(c->query("select * from 没有").has_value()) << "a failed query is no empty result";

  // Held flat: the same cells, Chinese and empty ones included, and the same failure.
  auto table = c->query_table("select * from 会员 where 卡号>=? order by 卡号", {"001"}, {"手机", "姓名", "卡号"});
  ASSERT_TRUE(table);
  ASSERT_EQ(table->rows(), 2);
  ASSERT_EQ(table->columns(), 3);
  for (int r = 0; r < 2; ++r) {
    const QStringList want = r == 0 ? QStringList{"", "张三", "001"} : QStringList{"138", "李四", "002"};
    for (int col = 0; col < 3; ++col) EXPECT_EQ(table->cell(r, col), want[col]) << r << "," << col;
  }
  // A row or column outside the table reads as empty text instead of failing; here row 2 and
  // column 3 are each one past the end.
  EXPECT_EQ(table->cell(2, 0), "");
  EXPECT_EQ(table->cell(0, 3), "");
  EXPECT_FALSE(c->query_table("select * from 没有", {}, {"x"}).has_value());
}

// First, other locks row 2 and grows its transaction with 200 inserts. Next, the terminal thread
// locks row 1 and then waits for row 2. Last, other asks for row 1, which closes a cycle. The
// server rolls back the terminal's smaller transaction, and retry_conflicts runs the whole lambda
// again. The second attempt waits until held commits.
TEST_F(DbLayer, ATransactionLosingADeadlockRunsAgainWhole) {
  ASSERT_TRUE(c->run("create table k (id int primary key, n int) engine=InnoDB"));
  ASSERT_TRUE(c->run("insert into k values (1,0),(2,0)"));
  ASSERT_TRUE(c->run("create table bulk (id int) engine=InnoDB"));
  auto other = database.connect();
  db::Transaction held(*other);
  ASSERT_TRUE(other->run("update k set n=n+1 where id=2"));
  // The other transaction has written more: the server gives up the smaller one, ours.
  ASSERT_TRUE(other->run("insert into bulk select seq from seq_1_to_200"));
  // The promise lets the main thread close the cycle only once the first attempt holds row 1. It
  // is set on attempt 1 alone, because a second set_value on one promise throws std::future_error.
  std::promise<void> first_row_locked;
  int attempts = 0;
  bool done = false;
  // The lambda captures by reference, and done and attempts are read only after join, so the main
  // thread never reads them while the thread may still write.
  std::thread terminal([&] {
    done = db::retry_conflicts(*c, [&] {
      db::Transaction tx(*c);
      ++attempts;
      if (!c->run("update k set n=n+10 where id=1")) return false;
      if (attempts == 1) first_row_locked.set_value();
      // A false return ends the attempt. Leaving the scope without commit ends tx, which is what
      // lets the retry start clean.
      return c->run("update k set n=n+10 where id=2") && tx.commit();
    });
  });
  first_row_locked.get_future().wait();
  // This update waits on row 1 until the server picks a deadlock victim. It succeeds because the
  // terminal's attempt is the one rolled back.
  EXPECT_TRUE(other->run("update k set n=n+1 where id=1")) << other->last_error();
  // Committing releases row 2, so the retried attempt can finish.
  EXPECT_TRUE(held.commit());
  terminal.join();
  EXPECT_TRUE(done) << c->last_error();
  EXPECT_EQ(attempts, 2);
  // Nothing of the lost attempt stayed: each row has the other's 1 and one 10.
  EXPECT_EQ(first_value(*c, "select group_concat(n order by id) from k"), "11,11");
}

// The failed select leaves an error number, and then the Transaction's destructor rolls back. The
// test requires that rollback neither replaces the error number nor leaves the connection in a
// transaction.
TEST_F(DbLayer, TheErrorThatEndedATransactionOutlivesItsRollback) {
  {
    db::Transaction tx(*c);
    EXPECT_FALSE(c->run("select * from no_such_table"));
  }
  EXPECT_EQ(c->last_errno(), 1146u);
  EXPECT_FALSE(c->in_transaction());
}

// Each session asks the server to end a transaction left idle, and to give up a lock wait
// before the read time-out; 0 leaves the server's own.
TEST_F(DbLayer, SessionsEndIdleTransactionsAndWaitForLocksLessThanTheReadTimeOut) {
  // Both session values are read in one query, joined by '|', to compare against the fixture's
  // settings.
  EXPECT_EQ(first_value(*c, "select concat(@@session.innodb_lock_wait_timeout,'|',@@session.idle_transaction_timeout)"),
            "2|6");
  // A lock wait shorter than the read time-out means the server gives up first, so the client gets
  // a clear refusal instead of a dropped read.
  EXPECT_LT(database.params().lock_wait_timeout, database.params().read_timeout);
  EXPECT_GE(database.params().idle_transaction_timeout, database.params().read_timeout);
  db::ConnectParams none = database.params();
  none.lock_wait_timeout = 0;
  none.idle_transaction_timeout = 0;
  // With both params zero, the idle time-out reads 0 and the lock wait stays equal to the global
  // value, so no session override is applied.
  const auto plain = db::Connection::open(none);
  ASSERT_TRUE(plain);
  EXPECT_EQ(first_value(*plain, "select @@session.idle_transaction_timeout"), "0");
  EXPECT_EQ(first_value(*plain, "select @@session.innodb_lock_wait_timeout"),
            first_value(*plain, "select @@global.innodb_lock_wait_timeout"));
}

// A statement that waited for a row another session holds is refused within the lock wait,
// named by what it wanted, and the connection goes on; one that must not wait is refused at once.
TEST_F(DbLayer, ARowAnotherSessionHoldsIsRefusedInWordsNamingIt) {
  ASSERT_TRUE(c->run("insert into 桌台 (编号,桌号,状态,流水) values (1,'A1','使用中','s1')"));
  ASSERT_TRUE(c->run("insert into 商品 (id,名称,价格,数量,状态) values (1,'啤酒','4.50',9,'0')"));
  ASSERT_TRUE(c->run("insert into 会员 (id,卡号,姓名) values (1,'8800','张三')"));
  db::ConnectParams held = database.params();
  held.idle_transaction_timeout = 0;  // held past its own idle time-out
  // If the server ended this idle transaction mid-test it would release the three locks, and the
  // later cases would no longer wait.
  const auto holder = db::Connection::open(held);
  ASSERT_TRUE(holder);
  db::Transaction holding(*holder);
  // Each select ... for update keeps its row locked until holding commits.
  for (const char* lock : {"select * from 桌台 where 编号=1 for update", "select * from 商品 where id=1 for update",
                           "select * from 会员 where id=1 for update"})
    ASSERT_TRUE(holder->query(lock));
  // Each case is a batch sent in one transaction. The expected words name the table whose row was
  // wanted, and a batch touching two locked tables gets the combined wording. The second case
  // finds the table row through a user variable, so the naming does not rely on a literal id.
  struct Case {
    std::vector<db::Statement> statements;  // one packet, in a transaction
    const char* words;
  } cases[] = {
      {{{"update 商品 set 数量=数量-1 where id=1", {}}}, "该商品正被其他收银台使用，请稍后再试"},
      {{{"select @t:=(select 编号 from `桌台` where 流水='s1' limit 1)", {}}, {"update `桌台` set 状态=状态 where 编号=@t", {}}},
       "该桌台正被其他收银台使用，请稍后再试"},
      {{{"update 桌台 set 状态=状态 where 编号=1", {}}, {"update 商品 set 数量=数量-1 where id=1", {}}},
       "该桌台（或商品）正被其他收银台使用，请稍后再试"},
      {{{"update 会员 set 消费次数=消费次数+1 where id=1", {}}}, "该会员正被其他收银台使用，请稍后再试"},
  };
  // The params hold seconds, and the timer counts milliseconds.
  const qint64 lock_wait_ms = 1000 * database.params().lock_wait_timeout;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.words);
    QElapsedTimer clock;
    clock.start();
    {
      db::Transaction tx(*c);
      EXPECT_FALSE(c->run_batch(k.statements));
    }
    // The refusal must come after almost the whole lock wait, with 100 ms slack, and before the
    // read time-out.
    EXPECT_GE(clock.elapsed(), lock_wait_ms - 100);
    EXPECT_LT(clock.elapsed(), 1000 * database.params().read_timeout);
    EXPECT_EQ(c->last_errno(), 1205u);
    EXPECT_EQ(c->last_error(), QString::fromUtf8(k.words));
    // The connection knows the statement was refused, so its outcome is not treated as unknown.
    EXPECT_FALSE(c->outcome_unknown());
    EXPECT_EQ(first_value(*c, "select 1"), "1");
  }
  QElapsedTimer clock;
  clock.start();
  // without_lock_wait makes the statement give up at once instead of waiting the full lock wait,
  // hence the 500 ms bound.
  EXPECT_EQ(c->run_guarded(db::without_lock_wait("update 桌台 set 状态='超时了' where 编号=1"), {}), db::Outcome::Failed);
  EXPECT_LT(clock.elapsed(), 500);
  EXPECT_EQ(c->last_error(), "该桌台正被其他收银台使用，请稍后再试");
  EXPECT_TRUE(holding.commit());
  // Once holding commits, the same guarded update reaches row 1 and reports Done.
  EXPECT_EQ(c->run_guarded(db::without_lock_wait("update 桌台 set 状态='超时了' where 编号=1"), {}), db::Outcome::Done);
}

TEST(DbConnect, AnEmptyHostMeansTcpOn127001NotTheLocalSocket) {
  db::ConnectParams p = test_server_params();
  for (const char* host : {"", "  "}) {
    p.host = host;
    auto c = db::Connection::open(p);
    ASSERT_NE(c, nullptr) << "host '" << host << "'";
    // user() returns name@host, and substring_index with -1 keeps the part after the last '@'.
    // That part is the address the server saw the client connect from.
    EXPECT_EQ(first_value(*c, "select substring_index(user(), '@', -1)"), "127.0.0.1");
  }
}

}  // namespace
