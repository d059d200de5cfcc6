#include <QApplication>
#include <QTimer>

#include <thread>
#include <utility>

#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/state/program_clock.h"
#include "core/state/refresh_counter.h"
#include "program_fixture.h"

namespace {

class RefreshCounter : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    terminal = database->connect();
    ASSERT_TRUE(terminal);
  }
  void TearDown() override {
    clear_main_window_registrations();
    QCoreApplication::processEvents();
    ProgramTest::TearDown();
  }
  QString counter() { return terminal->query("select 刷新 from 刷新 where id=1")->first("刷新"); }
  void set_counter(const QString& v) {
    ASSERT_TRUE(terminal->run("update 刷新 set 刷新=? where id=1", {v}));
  }
  // The program's main window with its clock stopped, counting the floor redraws the polls bring
  // (the opening draws the floor once itself).
  std::unique_ptr<MainWindow> open_window() {
    connect_program();
    main_window_hooks().refill_floor = [this](MainWindow&) { ++redraws; };
    auto w = std::make_unique<MainWindow>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->clock()->stop();
    opening_redraws = std::exchange(redraws, 0);
    return w;
  }
  std::unique_ptr<db::Connection> terminal;  // another terminal
  int redraws = 0;
  int opening_redraws = 0;
};

}  // namespace

TEST_F(RefreshCounter, BumpCountsToOneHundredThenStartsAgain) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {{"1", "2"},       {"5", "6"},     {"99", "100"},  {"100", "1"}, {"100.5", "1"}, {"150", "1"},
               {"abc", "1"},     {"", "1"},      {"5.5", "6.5"}, {" 7x", "8"}, {"99.99999999", "1"}};
  for (const Case& c : cases) {
    set_counter(c.before);
    EXPECT_TRUE(bump_refresh_counter(*terminal)) << terminal->last_error().toStdString();
    EXPECT_EQ(counter(), c.after) << c.before;
  }
  ASSERT_TRUE(terminal->run("update 刷新 set 刷新=NULL where id=1"));
  EXPECT_TRUE(bump_refresh_counter(*terminal));
  EXPECT_EQ(counter(), "1");
}

TEST_F(RefreshCounter, BumpsOfTwoTerminalsAtOnceAllCount) {
  set_counter("1");
  auto other = database->connect();
  auto bump_many = [](db::Connection* c) {
    for (int i = 0; i < 30; ++i) bump_refresh_counter(*c);
  };
  std::thread a(bump_many, terminal.get());
  std::thread b(bump_many, other.get());
  a.join();
  b.join();
  EXPECT_EQ(counter(), "61");
}

TEST_F(RefreshCounter, WithoutItsRowBumpsChangeNothing) {
  ASSERT_TRUE(terminal->run("delete from 刷新"));
  EXPECT_TRUE(bump_refresh_counter(*terminal));
  EXPECT_EQ(terminal->query("select count(*) n from 刷新")->first("n"), "0");
  EXPECT_EQ(read_refresh_marker(*terminal), QString());
}

TEST_F(RefreshCounter, PollRedrawsTheFloorOnceForEachChangeOfAnotherTerminal) {
  auto window = open_window();
  MainWindow& w = *window;
  EXPECT_EQ(opening_redraws, 1);
  // The first poll always redraws.
  poll_and_wait(w);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(state().refresh_marker_seen, "1");
  poll_and_wait(w);
  EXPECT_EQ(redraws, 1);
  bump_refresh_counter(*terminal);
  poll_and_wait(w);
  poll_and_wait(w);
  EXPECT_EQ(redraws, 2);
  EXPECT_EQ(state().refresh_marker_seen, "2");

  // A bump from this terminal's own connection counts the same way.
  bump_refresh_counter();
  poll_and_wait(w);
  EXPECT_EQ(redraws, 3);
}

TEST_F(RefreshCounter, PollReopensALostConnectionButNotForAMissingRow) {
  auto window = open_window();
  MainWindow& w = *window;
  poll_and_wait(w);
  ASSERT_EQ(redraws, 1);

  // The server ends the program's session: the poll still reads the counter.
  const QString id = state().db_connection->query("select connection_id() id")->first("id");
  ASSERT_TRUE(terminal->run("kill ?", {id.toLongLong()}));
  poll_and_wait(w);
  ASSERT_NE(state().db_connection, nullptr);
  EXPECT_NE(state().db_connection->query("select connection_id() id")->first("id"), id);
  EXPECT_EQ(redraws, 1);

  // The poll's own session ends: it reconnects, and the program takes a fresh connection in
  // place of its own (the same object, so nothing holding it is left with a deleted one). The
  // seen value becomes empty, then reads again.
  db::Connection* program = state().db_connection.get();
  const QString program_id = program->query("select connection_id() id")->first("id");
  const QString terminal_id = terminal->query("select connection_id() id")->first("id");
  const auto others = terminal->query(
      "select id from information_schema.processlist where db=database() and id not in (?,?)",
      {program_id.toLongLong(), terminal_id.toLongLong()});
  ASSERT_TRUE(others && others->size() == 1) << "the poll has one connection of its own";
  ASSERT_TRUE(terminal->run("kill ?", {others->first("id").toLongLong()}));
  poll_and_wait(w);
  EXPECT_EQ(state().db_connection.get(), program);
  EXPECT_NE(state().db_connection->query("select connection_id() id")->first("id"), program_id);
  EXPECT_EQ(redraws, 2);
  EXPECT_EQ(state().refresh_marker_seen, "");
  poll_and_wait(w);
  EXPECT_EQ(redraws, 3);
  EXPECT_EQ(state().refresh_marker_seen, "1");

  // A missing row is an answer, not a lost connection.
  ASSERT_TRUE(terminal->run("delete from 刷新"));
  const db::Connection* before = state().db_connection.get();
  poll_and_wait(w);
  EXPECT_EQ(state().db_connection.get(), before);
  EXPECT_EQ(redraws, 4);
  poll_and_wait(w);
  EXPECT_EQ(redraws, 4);
}
