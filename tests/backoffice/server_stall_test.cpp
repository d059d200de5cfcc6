#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "backoffice/ledger/journal_entry_window.h"
#include "backoffice/stores/journal_entry.h"
#include "core/state/database_worker.h"
#include "core/state/refresh_poller.h"
#include "server_stall_fixture.h"
#include "ui_JournalEntryWindow.h"

TEST_F(ServerStall, AnIdleWindowNeverWaitsForAServerStoppedEightSeconds) { stall_for(8); }

TEST_F(ServerStall, AnIdleWindowNeverWaitsForAServerStoppedTwentySeconds) { stall_for(20); }

TEST_F(ServerStall, AnIdleWindowNeverWaitsForAServerRestart) {
  const db::Connection* program = state().db_connection.get();
  GapProbe probe;
  server.kill();
  probe.run_for(3000);
  EXPECT_TRUE(window->server_unwell());
  server.start();  // blocks the test, not the program: left out of the measure
  ASSERT_TRUE(recovered(probe));
  expect_working_program(program, probe);
  std::cout << "longest window-thread gap, server restarted: " << probe.longest() << " ms\n";
  EXPECT_LE(probe.longest(), 500);
}

// The journal-entry window stays open while the poll fails and reconnects: each 添加 either
// writes or says it failed, through the program's one connection object.
TEST_F(ServerStall, AJournalEntryWindowOutlivesAFailedPollAndTheReconnects) {
  JournalEntryWindow entry({}, window.get());
  entry.form()->选择框EX1->setChecked(true);  // stays open for the next entry
  entry.form()->收入单选框->setChecked(true);
  entry.form()->日记账_摘要编辑框->setText("找零备用金");
  entry.form()->日记账_金额编辑框->setText("12.5");
  entry.show();
  auto count = [this] { return terminal->query("select count(*) n from 日记账")->first("n"); };
  auto add = [&entry] { QTest::mouseClick(entry.form()->日记账_添加按钮, Qt::LeftButton); };

  // A server known not to answer: the click fails at once, says so, and sends nothing.
  server.pause();
  ASSERT_TRUE(QTest::qWaitFor([this] { return window->server_unwell(); }, 10000));
  answers->expect_message(kJournalAddFailed + "\n" + db::kServerNotAnsweringError);
  QElapsedTimer clock;
  clock.start();
  add();
  EXPECT_LT(clock.elapsed(), 500);
  EXPECT_FALSE(notice()->isHidden());
  EXPECT_EQ(notice()->text(), "数据库服务器没有回应，正在重新连接……");
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  answers->verify();

  // The server comes back; the poll reconnects and hands the program a fresh connection. (The
  // stalled insert may still have run when the server woke: its outcome was not known.)
  server.resume();
  GapProbe probe;
  ASSERT_TRUE(recovered(probe));
  const int before = count().toInt();
  answers->expect_message(kJournalAdded);
  add();
  answers->verify();

  // Killed and started again: every poll in between fails, then one reconnects.
  server.kill();
  ASSERT_TRUE(QTest::qWaitFor([this] { return window->server_unwell(); }, 10000));
  answers->expect_message(kJournalAddFailed + "\n" + db::kServerNotAnsweringError);
  add();
  answers->verify();
  server.start();
  ASSERT_TRUE(recovered(probe));
  answers->expect_message(kJournalAdded);
  add();
  answers->verify();
  EXPECT_TRUE(entry.isVisible());
  EXPECT_EQ(count().toInt(), before + 2) << "written twice; refused by a server that was down";
}

// The program ends while its poll waits for a stopped server, then its state goes: the poll's
// thread has ended by then (its wait cut short, nothing sent after it), and the server's return
// finds nothing of the program left running.
TEST_F(ServerStall, TheProgramsEndStopsAndJoinsAPollTheServerHoldsUp) {
  const int polls = RefreshPoller::threads_running();
  ASSERT_GE(polls, 1);
  server.pause();
  ASSERT_TRUE(QTest::qWaitFor([this] { return window->server_unwell(); }, 10000)) << "a poll waits";
  QElapsedTimer clock;
  clock.start();
  window->close();
  const qint64 closing = clock.elapsed();
  EXPECT_EQ(RefreshPoller::threads_running(), polls - 1);
  EXPECT_EQ(DatabaseWorker::running(), 0);
  window.reset();
  free_statics();
  std::cout << "the program ended during a stalled poll in " << closing << " ms\n";
  EXPECT_LE(closing, 1000);
  server.resume();
  // The server answers again: still no thread of the program's starts or sends anything.
  QTest::qWait(1500);
  EXPECT_EQ(RefreshPoller::threads_running(), polls - 1);
  EXPECT_EQ(DatabaseWorker::running(), 0);
  init_statics();  // for the fixture's own end
}
