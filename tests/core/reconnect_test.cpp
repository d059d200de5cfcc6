/*
 * Runs statements through db::Connection against a private database server that the tests kill,
 * restart, pause and resume. A lone statement after a restart goes over a new connection, and a
 * lost session inside a transaction fails the whole transaction. A stalled server gives an error
 * within the read and connect time-outs. LoginAcrossRestarts adds the shipped database, an ip.ini
 * naming localhost and environment overrides for the port and database name, then drives
 * LoginWindow's login while the server is down or restarted.
 */
#include <QComboBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "core/shell/login_window.h"
#include "core/shell/main_window.h"
#include "core/state/program_state.h"
#include "ini_file.h"
#include "modal_answers.h"
#include "private_server.h"
#include "run_folder.h"
#include "test_db.h"
#include "test_helpers.h"
#include "ui_LoginWindow.h"

namespace {

class Reconnect : public ::testing::Test {
 protected:
  void SetUp() override {
    // The admin connection opens with no database, creates shop and its InnoDB table, and c is
    // then opened on shop.
    auto admin = db::Connection::open(server.params());
    ASSERT_NE(admin, nullptr);
    ASSERT_TRUE(admin->run("create database shop"));
    ASSERT_TRUE(admin->run("create table shop.t (id int primary key, v varchar(20)) engine=InnoDB"));
    c = db::Connection::open(server.params("shop"));
    ASSERT_NE(c, nullptr);
  }
  // server is declared before c, so c is destroyed first, while the server it talks to still
  // exists.
  PrivateServer server;
  std::unique_ptr<db::Connection> c;
};

TEST_F(Reconnect, AStatementAfterARestartRunsOnAFreshConnection) {
  ASSERT_TRUE(c->run("insert into t values (1, 'before')"));
  server.kill();
  server.start();
  // A write finds the connection closed before sending and goes over a new one.
  EXPECT_TRUE(c->run("insert into t values (2, 'after')")) << c->last_error();
  // Both rows are present, so the insert made after the restart was written.
  EXPECT_EQ(first_value(*c, "select count(*) from t"), "2");
  server.kill();
  server.start();
  // A second restart is followed by a parameterised read, which must also reconnect.
  EXPECT_EQ(first_value(*c, "select v from t where id=?", {2}), "after");
}

TEST_F(Reconnect, InsideATransactionTheLossFailsTheWholeTransaction) {
  {
    db::Transaction t(*c);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(c->run("insert into t values (1, 'first half')"));
    server.kill();
    server.start();
    EXPECT_FALSE(c->run("insert into t values (2, 'second half')")) << "must not run outside the transaction";
    // The commit fails as well, because the session that held the transaction is gone.
    EXPECT_FALSE(t.commit());
  }
  EXPECT_FALSE(c->in_transaction());
  // The first insert was made inside the lost session, so neither row is written.
  EXPECT_EQ(first_value(*c, "select count(*) from t"), "0") << "nothing of the transaction is written";
}

TEST_F(Reconnect, AStalledServerGivesAnErrorWithinTheTimeOuts) {
  server.pause();
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(c->query("select 1").has_value());
  const auto p = server.params();
  // The time-outs are in seconds and are turned into milliseconds, with 1500 ms of slack. For
  // example, a read time-out of 3 and a connect time-out of 2 allow 6500 ms.
  EXPECT_LT(t.elapsed(), 1000 * (p.read_timeout + p.connect_timeout) + 1500);
  EXPECT_FALSE(c->last_error().isEmpty());
  server.resume();
  // After resume, the next statement must succeed on a new connection despite the earlier error.
  EXPECT_EQ(first_value(*c, "select 7"), "7") << "the next statement reconnects";
}

// The login on a server restarted (or gone) while the login window was open.
class LoginAcrossRestarts : public Reconnect {
 protected:
  void SetUp() override {
    Reconnect::SetUp();
    // An empty string means the shipped database was created.
    ASSERT_EQ(create_shipped_database(server.params(), "db_zlv5"), "");
    write_ini_value("配置", "ip", "127.0.0.1", run.file("ip.ini"));
    // init_statics runs after ip.ini is written.
    init_statics();
    answers = std::make_unique<ModalAnswers>();
  }
  void TearDown() override {
    // Collected first: deleting a main window deletes other top-level widgets (its toolbars' menus).
    QList<MainWindow*> mains;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<MainWindow*>(w)) mains << m;
    qDeleteAll(mains);
    answers.reset();
    free_statics();
  }
  void attempt(LoginWindow& w, const QString& account, const QString& password) {
    w.form()->组合框_帐户->setEditText(account);
    w.form()->口令编辑框->setText(password);
    w.on_login_clicked();
  }
  // These members are built after the base part, so server.port() reads a server that already
  // exists.
  EnvOverride port{"BUFFETPOS_DB_PORT", QByteArray::number(server.port())};
  EnvOverride name{"BUFFETPOS_DB_NAME", std::nullopt};
  TempRunFolder run;
  std::unique_ptr<ModalAnswers> answers;
};

// The server is down first, then up for a wrong password, then restarted again before the right
// password, so the successful login must reopen its connection.
TEST_F(LoginAcrossRestarts, ARestartedServerLogsInAndADownOneCountsNoFailure) {
  LoginWindow w;
  server.kill();
  // In the cashier's words, not the connector's English.
  answers->expect_message("数据库连接失败！\n数据库服务器没有回应");
  attempt(w, "admin", "123456");
  EXPECT_EQ(state().failed_login_count, 0) << "a server that cannot answer is no wrong password";
  EXPECT_TRUE(state().current_user_name.isEmpty());

  server.start();
  answers->expect_message("您的密码有误，请重新输入");
  attempt(w, "admin", "wrong");
  EXPECT_EQ(state().failed_login_count, 1);
  server.kill();
  // The kill and start leave the login's earlier connection dead just before the correct password
  // is tried.
  server.start();
  attempt(w, "admin", "123456");
  EXPECT_EQ(state().current_user_name, "admin");
}

}  // namespace
