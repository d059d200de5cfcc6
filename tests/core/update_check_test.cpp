/*
 * Exercises the update check that a LoginWindow starts. The check fetches a version text over HTTP
 * from a local test server named by set_update_server and compares it with the 版本 value in
 * skin/update.ini. For a newer version it asks through a recorded modal answer before running an
 * updater script in the run folder. Each check reports how it ended to the observer set in SetUp,
 * and settle waits until update_checks_running reaches zero. The tests cover which answers lead to
 * a question, the 新版提示 setting, a missing or non-executable updater, a down or stalled server, and
 * a login window or the program ending while a request is under way.
 */
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QThread>

#include "core/shell/login_window.h"
#include "core/shell/main_window.h"
#include "core/shell/update_check.h"
#include "core/state/owned_threads.h"
#include "ini_file.h"
#include "program_fixture.h"
#include "test_http_server.h"
#include "ui_LoginWindow.h"

namespace {

constexpr char kVersionPath[] = "/Download/update.txt";

// Missing writes no file, and NotExecutable writes the script without any execute bit.
enum class Updater { Script, Missing, NotExecutable };

class UpdateCheck : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Records each check's ending in order, so a test can require exactly one ending or none.
    set_update_check_observer([this](UpdateCheckEnd end) { ends.push_back(end); });
    // The installed version 2.0 is written before connecting, and each case's served text is
    // compared with it.
    write_ini_value("下载", "版本", "2.0", run_folder->file("skin/update.ini"));
    connect_program();  // the upgrade adds the column
    // The prompt starts switched on, so checks run unless a test changes it.
    set_prompt("是");
  }
  void TearDown() override {
    // The observer is cleared before the windows are deleted, so an ending reported during
    // deletion does not reach a finished fixture.
    set_update_check_observer({});
    delete_program_windows();
    ProgramTest::TearDown();
  }
  void set_prompt(const QString& value) {
    ASSERT_TRUE(database->connect()->run("update 设置 set 新版提示=? where id=1", {value}));
  }
  // A stand-in for the updater that notes how many arguments it got.
  void place_updater(Updater kind) {
    if (kind == Updater::Missing) return;
    QFile script(run_folder->file("update"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes its argument count into update-ran.txt beside itself, so the test can tell
    // whether it ran and with how many arguments.
    script.write("#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/update-ran.txt\"\n");
    script.close();
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // Only Script gets execute bits, for owner, group and others.
    script.setPermissions(kind == Updater::Script ? readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther
                                                  : readable);
  }
  // Lets the network part of every check finish and its answer reach the window thread.
  void settle() {
    QElapsedTimer clock;
    clock.start();
    // Event passes with 10 ms sleeps continue for at most 20 seconds while any check is running.
    while (update_checks_running() > 0 && clock.elapsed() < 20000) {
      QCoreApplication::processEvents();
      QThread::msleep(10);
    }
    ASSERT_EQ(update_checks_running(), 0) << "a check did not end";
    // A few more passes deliver answers posted to the window thread just as the checks ended.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  QString updater_ran() const {
    QFile f(run_folder->file("update-ran.txt"));
    // The updater runs as a separate process, so this waits up to 200 times 10 ms, that is 2
    // seconds, for its file to appear.
    for (int i = 0; i < 200 && !f.exists(); ++i) QThread::msleep(10);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString("<not run>");
  }

  TestHttpServer server;
  std::vector<UpdateCheckEnd> ends;
};

// The authority is the host and port taken from the test server's URL.
QByteArray authority(const TestHttpServer& server) { return QUrl(server.url("/")).authority().toLatin1(); }

}  // namespace

TEST_F(UpdateCheck, OnlyANewerCompleteVersionTextAsks) {
  struct Case {
    const char* name;
    QByteArray body;
    TestHttpServer::Mode mode;
    QMessageBox::StandardButton answer;  // NoButton: no question
    UpdateCheckEnd end;
  } cases[] = {
      {"newer with CR LF, No", "2.1\r\n", TestHttpServer::Mode::Normal, QMessageBox::No, UpdateCheckEnd::Declined},
      {"newer, cut at NUL", QByteArray("2.1\0junk", 8), TestHttpServer::Mode::Normal, QMessageBox::No,
       UpdateCheckEnd::Declined},
      {"same with CR LF", "2.0\r\n", TestHttpServer::Mode::Normal, QMessageBox::NoButton, UpdateCheckEnd::Silent},
      {"404 with a body", "2.1", TestHttpServer::Mode::NotFound, QMessageBox::NoButton, UpdateCheckEnd::Silent},
      {"empty 200", "", TestHttpServer::Mode::Normal, QMessageBox::NoButton, UpdateCheckEnd::Silent},
      {"blank first line", "\r\n2.1", TestHttpServer::Mode::Normal, QMessageBox::NoButton, UpdateCheckEnd::Silent},
      {"an HTML page", "<!DOCTYPE html>\n<html><body>2.1</body></html>", TestHttpServer::Mode::Normal,
       QMessageBox::NoButton, UpdateCheckEnd::Silent},
      {"500", "2.1", TestHttpServer::Mode::ServerError, QMessageBox::NoButton, UpdateCheckEnd::Silent},
  };
  place_updater(Updater::Script);
  const ScopedSetting host(&set_update_server, authority(server));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ends.clear();
    server.serve(kVersionPath, c.body);
    server.set_mode(kVersionPath, c.mode, 0);
    if (c.answer != QMessageBox::NoButton)
      answers->expect_box("版本更新提示！", c.answer, "有更新是否更新新版本？");
    QPointer<LoginWindow> w = new LoginWindow;
    w->show();
    settle();
    answers->verify();
    EXPECT_EQ(ends, std::vector<UpdateCheckEnd>{c.end});
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible()) << "the login goes on";
    // No case runs the updater: No declines it, and the other cases never ask.
    EXPECT_FALSE(QFile::exists(run_folder->file("update-ran.txt")));
    delete w.data();
  }
  // Every case makes exactly one request, so eight cases give eight requests.
  EXPECT_EQ(server.requests_for(kVersionPath).size(), std::size(cases));
}

TEST_F(UpdateCheck, OnlyTheWordYesSwitchesTheCheckOn) {
  const ScopedSetting host(&set_update_server, authority(server));
  server.serve(kVersionPath, "2.1");
  // The window connected already, or connecting itself (the setting read on its connection then).
  for (const bool connected : {true, false}) {
    const size_t asked_before = server.requests().size();
    // Only the exact word 是 switches the check on. 否, an empty value, 是 with a trailing space and
    // yes all end as Off.
    for (const char* prompt : {"否", "", "是 ", "yes"}) {
      ends.clear();
      set_prompt(prompt);
      // Dropping the connection makes the window connect itself, so the setting is read on that
      // new connection.
      if (!connected) state().db_connection.reset();
      LoginWindow w;
      settle();
      EXPECT_EQ(ends, std::vector<UpdateCheckEnd>{UpdateCheckEnd::Off}) << prompt << (connected ? "" : ", connecting");
    }
    // A check that is Off sends no request.
    EXPECT_EQ(server.requests().size(), asked_before);
    // Switched on, the same version: asked, nothing to offer.
    server.serve(kVersionPath, "2.0");
    set_prompt("是");
    if (!connected) state().db_connection.reset();
    ends.clear();
    {
      // The braces destroy the window before the endings and request counts are checked.
      LoginWindow w;
      settle();
    }
    EXPECT_EQ(ends, std::vector<UpdateCheckEnd>{UpdateCheckEnd::Silent}) << (connected ? "" : "connecting");
    EXPECT_EQ(server.requests().size(), asked_before + 1) << (connected ? "" : "connecting");
    // The newer version is served again for the next pass of the loop.
    server.serve(kVersionPath, "2.1");
  }
}

TEST_F(UpdateCheck, YesStartsTheUpdaterWithoutArgumentsAndClosesTheLogin) {
  const ScopedSetting host(&set_update_server, authority(server));
  server.serve(kVersionPath, "2.1\r\n");
  place_updater(Updater::Script);
  answers->expect_box("版本更新提示！", QMessageBox::Yes, "有更新是否更新新版本？");
  QPointer<LoginWindow> w = new LoginWindow;
  w->show();
  settle();
  EXPECT_EQ(ends, std::vector<UpdateCheckEnd>{UpdateCheckEnd::Started});
  // The updater ran, and "0" means it got no arguments.
  EXPECT_EQ(updater_ran(), "0");
  // Pending deferred deletes are delivered, so a login window closed through deleteLater is either
  // gone or hidden.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull() || !w->isVisible());
}

TEST_F(UpdateCheck, AMissingOrNonExecutableUpdaterIsReported) {
  const ScopedSetting host(&set_update_server, authority(server));
  server.serve(kVersionPath, "2.1");
  for (Updater kind : {Updater::Missing, Updater::NotExecutable}) {
    ends.clear();
    place_updater(kind);
    // Both kinds of missing updater report the same message.
    answers->expect_message("抱歉！升级文件不存在了，可能被杀毒干掉了，请到官网下载或在联系客服索取！");
    LoginWindow w;
    w.show();
    settle();
    answers->verify();
    EXPECT_EQ(ends, std::vector<UpdateCheckEnd>{UpdateCheckEnd::MissingProgram});
    EXPECT_TRUE(w.isVisible());
  }
  EXPECT_FALSE(QFile::exists(run_folder->file("update-ran.txt")));
}

TEST_F(UpdateCheck, ServerDownIsSilent) {
  // The port comes from free_port, so the connection to it is expected to fail and the check must
  // end silently.
  const ScopedSetting host(&set_update_server, "127.0.0.1:" + QByteArray::number(free_port()));
  place_updater(Updater::Script);
  LoginWindow w;
  settle();
  EXPECT_EQ(ends, std::vector<UpdateCheckEnd>{UpdateCheckEnd::Silent});
}

TEST_F(UpdateCheck, ALateAnswerAfterALoginIsDropped) {
  // Adds an operator account, so the login can succeed while the check is still waiting.
  ASSERT_TRUE(database->connect()->run(
      "insert into 登录 (姓名, 密码, 权限, 类型, 座限) values ('收银员', 'pw1', '1|1|1|1|1|1|1|1|1|', '操作员', '一区')"));
  const ScopedSetting host(&set_update_server, authority(server));
  server.serve(kVersionPath, "2.1");
  // Stall keeps the request open without an answer.
  server.set_mode(kVersionPath, TestHttpServer::Mode::Stall);
  place_updater(Updater::Script);
  QElapsedTimer clock;
  clock.start();
  QPointer<LoginWindow> w = new LoginWindow;
  w->show();
  // The window is built and shown within 3 seconds while the server stalls, so the check does not
  // hold up the login.
  EXPECT_LT(clock.elapsed(), 3000) << "the login waited for the update server";
  // One check must still be under way during the login.
  EXPECT_EQ(update_checks_running(), 1);
  w->form()->组合框_帐户->setEditText("收银员");
  w->form()->口令编辑框->setText("pw1");
  w->on_login_clicked();
  EXPECT_EQ(state().current_user_name, "收银员");
  settle();
  // Whether the login window was already deleted or not, nothing is asked.
  EXPECT_TRUE(ends.empty() || ends == std::vector<UpdateCheckEnd>{UpdateCheckEnd::Dropped});
  EXPECT_FALSE(QFile::exists(run_folder->file("update-ran.txt")));
}

TEST_F(UpdateCheck, TheLoginWindowsOrTheProgramsEndStopsARequestUnderWay) {
  const ScopedSetting host(&set_update_server, authority(server));
  server.serve(kVersionPath, "2.1");
  server.set_mode(kVersionPath, TestHttpServer::Mode::Stall);
  place_updater(Updater::Script);
  // Each entry ends the request in a different way: deleting the window, or freeing the statics as
  // at the program's end.
  const std::function<void(QPointer<LoginWindow>&)> endings[] = {
      [](QPointer<LoginWindow>& w) { delete w.data(); },
      // As the program ends after its event loop; the window goes later, if at all.
      [](QPointer<LoginWindow>&) { free_statics(); },
  };
  std::size_t asked = 0;
  for (const auto& end : endings) {
    QPointer<LoginWindow> w = new LoginWindow;
    ++asked;
    // asked grows by one per pass, so the wait is for this pass's own request: first 1, then 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests_for(kVersionPath).size() == asked; }, 10000))
        << "the request never reached the server";
    end(w);
    // Stopped and joined within the bound, far inside the request's own time-out.
    EXPECT_EQ(update_checks_running(), 0);
    EXPECT_EQ(owned_threads_running(), 0);
    // After the first ending the QPointer is null and deleting it does nothing. After the second,
    // the window is deleted here.
    delete w.data();
  }
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // A check that is stopped reports no ending at all.
  EXPECT_TRUE(ends.empty());
}

TEST_F(UpdateCheck, ALoginWindowGoneBeforeTheAnswerIsSafe) {
  const ScopedSetting host(&set_update_server, authority(server));
  server.serve(kVersionPath, "2.1");
  server.set_mode(kVersionPath, TestHttpServer::Mode::Stall);
  place_updater(Updater::Script);
  // The window is deleted right after it is built, while its request stalls, and its check must
  // then report nothing.
  delete new LoginWindow;
  settle();
  EXPECT_TRUE(ends.empty());
}
