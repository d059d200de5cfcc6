#pragma once
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "core/state/program_connection.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/state/permissions.h"
#include "core/state/program_state.h"
#include "core/state/refresh_counter.h"
#include "ini_file.h"
#include "modal_answers.h"
#include "private_server.h"
#include "run_folder.h"
#include "test_db.h"
#include "test_helpers.h"

// The longest time the window thread did not get round to a 50 ms timer, while the event loop
// runs (a test's own blocking calls are left out).
class GapProbe {
 public:
  GapProbe() {
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, [this] { note(); });
  }
  void run_for(int ms) {
    resume();
    QTest::qWait(ms);
    pause();
  }
  template <typename Done>
  bool run_until(Done done, int ms) {
    resume();
    const bool ok = QTest::qWaitFor(done, ms);
    pause();
    return ok;
  }
  qint64 longest() const { return longest_; }

 private:
  void resume() {
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  void pause() {
    note();
    timer_.stop();
  }
  void note() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// The program on a server of its own, logged in, its main window open with the clock running.
class ServerStall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(create_shipped_database(server.params(), "db_zlv5"), "");
    terminal = db::Connection::open(server.params("db_zlv5"));
    ASSERT_NE(terminal, nullptr);
    write_ini_value("配置", "ip", "127.0.0.1", run.file("ip.ini"));
    init_statics();
    answers = std::make_unique<ModalAnswers>();
    connect_and_upgrade_db();
    ASSERT_TRUE(program_connection_open());
    const auto account = read_operator_account(*state().db_connection, "admin");
    ASSERT_TRUE(account.found);
    set_current_operator(*account.found);
    register_pages();
    main_window_hooks().refill_floor = [this, floor = main_window_hooks().refill_floor](MainWindow& w) {
      ++redraws;
      if (floor) floor(w);
    };
    window = std::make_unique<MainWindow>();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    // The opening draws the floor, and the first poll draws it again.
    ASSERT_TRUE(QTest::qWaitFor([this] { return redraws > 1; }, 10000)) << "the first poll redraws";
  }
  void TearDown() override {
    server.resume();
    window.reset();
    clear_main_window_registrations();
    answers.reset();
    free_statics();
  }
  // The pages and windows the program registers before the main window opens; none by default.
  virtual void register_pages() {}
  QLabel* notice() const { return window->findChild<QLabel*>("数据库状态标签"); }
  // Waits (measuring) until a poll asked for now has found the server again.
  bool recovered(GapProbe& probe) {
    const std::uint64_t ticket = window->poll_refresh_marker();
    return probe.run_until(
        [&] { return window->polls_answered() >= ticket && !window->server_unwell() && notice()->isHidden(); },
        40000);
  }
  // Another terminal's change reaches the floor, and the program's connection (the same
  // object as before) works.
  void expect_working_program(const db::Connection* program, GapProbe& probe) {
    const int before = redraws;
    ASSERT_TRUE(bump_refresh_counter(*terminal)) << terminal->last_error().toStdString();
    EXPECT_TRUE(probe.run_until([&] { return redraws > before; }, 10000)) << "the floor never saw the change";
    EXPECT_EQ(state().db_connection.get(), program);
    const auto one = state().db_connection->query("select 1 n");
    EXPECT_TRUE(one && one->first("n") == "1") << state().db_connection->last_error().toStdString();
  }
  void stall_for(int seconds) {
    const db::Connection* program = state().db_connection.get();
    GapProbe probe;
    server.pause();
    probe.run_for(seconds * 1000);
    EXPECT_TRUE(window->server_unwell());
    EXPECT_FALSE(notice()->isHidden()) << "the window says that the server does not answer";
    server.resume();
    ASSERT_TRUE(recovered(probe));
    expect_working_program(program, probe);
    std::cout << "longest window-thread gap, server stopped " << seconds << " s: " << probe.longest() << " ms\n";
    EXPECT_LE(probe.longest(), 500);
  }

  PrivateServer server;
  EnvOverride port{"BUFFETPOS_DB_PORT", QByteArray::number(server.port())};
  EnvOverride name{"BUFFETPOS_DB_NAME", std::nullopt};
  TempRunFolder run;
  std::unique_ptr<db::Connection> terminal;  // another terminal
  std::unique_ptr<ModalAnswers> answers;
  std::unique_ptr<MainWindow> window;
  int redraws = 0;
};

