#include "program_fixture.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "login_window.h"
#include "main_window.h"

#include "database/schema_upgrade.h"
#include "ini_file.h"
#include "permissions.h"

void ProgramTest::SetUp() {
  database = std::make_unique<TestDatabase>();
  runFolder = std::make_unique<TempRunFolder>();
  write_ini_value("配置", "ip", "127.0.0.1", runFolder->file("ip.ini"));
  init_statics();
  answers = std::make_unique<ModalAnswers>();
}

void ProgramTest::TearDown() {
  answers.reset();
  free_statics();
  runFolder.reset();
  database.reset();
}

void ProgramTest::connectProgram() {
  connect_and_upgrade_db();
  ASSERT_NE(state().db_connection, nullptr) << "the program could not connect";
}

void ProgramTest::login_as(const QString& account) {
  if (!state().db_connection) connectProgram();
  auto row = state().db_connection->query("select * from 登录 where 姓名=?", {account});
  ASSERT_TRUE(row && !row->empty()) << "no account " << account.toStdString();
  set_current_operator(row->rows.front());
}

void poll_and_wait(MainWindow& w) {
  const std::uint64_t ticket = w.poll_refresh_marker();
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.polls_answered() >= ticket; }, 30000)) << "the poll never reported";
}

void delete_program_windows() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QList<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<LoginWindow*>(w) || qobject_cast<MainWindow*>(w)) windows << w;
  for (const QPointer<QWidget>& w : windows) delete w.data();
}
