#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "busy_notice_watch.h"
#include "core/database/connect_params.h"
#include "core/kit/busy_notice.h"
#include "core/state/program_connection.h"
#include "core/shell/local_db_service.h"
#include "core/state/program_end.h"
#include "core/state/program_state.h"
#include "ini_file.h"
#include "modal_answers.h"
#include "run_folder.h"
#include "test_helpers.h"

namespace {

const QStringList kScripts = {"安装服务", "启动服务", "停止服务", "卸载服务"};

// The fields of /proc/<pid>/stat after the command name; empty when there is no such process.
QStringList proc_stat(qint64 pid) {
  QFile f(QString("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray text = f.readAll();
  return QString::fromLatin1(text.mid(text.lastIndexOf(')') + 2)).split(' ');
}

// Gone or a zombie: whoever adopted the server may never reap it.
bool process_ended(qint64 pid) {
  const QStringList fields = proc_stat(pid);
  return fields.isEmpty() || fields[0] == "Z";
}

qint64 pid_in(const QString& pid_file) {
  QFile f(pid_file);
  return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

bool wait_until_ended(qint64 pid, int ms) {
  QElapsedTimer t;
  t.start();
  while (!process_ended(pid)) {
    if (t.elapsed() > ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Stops the server of the run folder by its PID when the test ends, passed or failed.
class ServerGuard {
 public:
  explicit ServerGuard(QString pid_file) : pidFile_(std::move(pid_file)) {}
  ~ServerGuard() {
    const qint64 pid = pid_in(pidFile_);
    if (pid <= 0 || process_ended(pid)) return;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (!wait_until_ended(pid, 30000)) ::kill(static_cast<pid_t>(pid), SIGKILL);
  }

 private:
  QString pidFile_;
};

std::unique_ptr<db::Connection> connect_shop_database() {
  return db::Connection::open(database_params("127.0.0.1"));
}

class LocalDbService : public ::testing::Test {
 protected:
  void SetUp() override {
    init_statics();
    answers = std::make_unique<ModalAnswers>();
  }
  void TearDown() override {
    answers.reset();
    free_statics();
    if (HasFailure()) {
      // The server's own words are what tells a slow start from a refused port.
      for (const char* log : {"mysqld.err", "install.log", "service.log"}) {
        QFile f(mysql_file(log));
        if (f.open(QIODevice::ReadOnly)) std::cerr << "---- " << log << "\n" << f.readAll().right(4000).toStdString();
      }
    }
  }

  QString mysql_file(const QString& name) const { return run_folder.file("mysql/" + name); }
  qint64 server_pid() const { return pid_in(mysql_file("mysqld.pid")); }

  // A port where nothing answers, and the program's own database name.
  EnvOverride port{"BUFFETPOS_DB_PORT", QByteArray::number(free_port())};
  EnvOverride name{"BUFFETPOS_DB_NAME", std::nullopt};
  TempRunFolder run_folder;
  ServerGuard server{run_folder.file("mysql/mysqld.pid")};
  CatchProgramEnd catchEnd;
  std::unique_ptr<ModalAnswers> answers;
};

TEST_F(LocalDbService, FirstStartInstallsTheServerAndTheNextStartFindsItRunning) {
  connect_and_upgrade_db();
  ASSERT_EQ(state().db_connection, nullptr) << "a server already answers on the test's port";

  answers->expect_message("检测没有找到数据库，请点击安装").expect_message("数据库安装成功,点击进入系统吧！");
  // While the install runs the window thread keeps painting and shows what it does.
  BusyNoticeWatch watch;
  {
    // The install and the server use their own temporary folder: one the system's is not.
    const EnvOverride no_system_tmp("TMPDIR", run_folder.file("no-such-folder").toUtf8());
    ASSERT_TRUE(wait_for_database_or_install());
  }
  watch.stop();
  EXPECT_GT(watch.ticks, 3) << "the window thread was held by the install";
  EXPECT_EQ(watch.text, "正在安装数据库，请稍候……");
  EXPECT_TRUE(watch.wait_cursor);
  EXPECT_EQ(visible_busy_notice(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  ASSERT_EQ(answers->messages.size(), 2u);
  EXPECT_EQ(answers->messages[0].caption, "提示！");
  EXPECT_EQ(answers->messages[1].caption, "提示！");
  ASSERT_NE(state().db_connection, nullptr);
  EXPECT_TRUE(state().mysql_server_version.contains("MariaDB")) << state().mysql_server_version;

  // The shipped database with its first account, in GBK, upgraded by the connect.
  db::Connection& c = *state().db_connection;
  EXPECT_EQ(first_value(c, "select concat(姓名,'/',密码,'/',类型) from 登录"), "admin/123456/超级管理员");
  EXPECT_EQ(first_value(c, "select default_character_set_name from information_schema.schemata "
                           "where schema_name=database()"),
            "gbk");
  EXPECT_EQ(first_value(c, "select count(*) from information_schema.tables where table_schema=database() "
                           "and table_name='二消表'"),
            "1");
  EXPECT_EQ(first_value(c, "select @@tmpdir"), run_folder.path() + "/mysql/tmp");
  EXPECT_EQ(QFileInfo(mysql_file("tmp")).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther), 0)
      << "the server's temporary tables are the shop's data";

  // The configuration names this folder and the test's port.
  const QString ini = mysql_file("my.ini");
  EXPECT_EQ(read_ini_value("mysqld", "basedir", ini), run_folder.path() + "/mysql/");
  EXPECT_EQ(read_ini_value("mysqld", "datadir", ini), run_folder.path() + "/mysql/data");
  EXPECT_EQ(read_ini_value("mysqld", "tmpdir", ini), run_folder.path() + "/mysql/tmp");
  EXPECT_EQ(read_ini_value("mysqld", "port", ini), qgetenv("BUFFETPOS_DB_PORT"));
  EXPECT_EQ(read_ini_value("mysqld", "character-set-server", ini), "gbk") << "the shipped lines stay";
  for (const QString& script : kScripts) {
    QFile f(mysql_file(script + ".sh"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << script;
    for (char byte : f.readAll()) ASSERT_GE(static_cast<signed char>(byte), 0) << script << " is not ASCII";
    EXPECT_TRUE(f.permissions() & QFile::ExeOwner) << script;
  }

  // The server is nobody's child here: it runs in a session of its own and outlives the program.
  const qint64 pid = server_pid();
  ASSERT_GT(pid, 0);
  const QStringList stat = proc_stat(pid);
  ASSERT_GE(stat.size(), 4);
  EXPECT_NE(stat[1].toLongLong(), ::getpid()) << "the server's parent";
  EXPECT_EQ(stat[3].toLongLong(), pid) << "the server leads its own session";

  // The next start of the program: old times on every file the installation wrote show any rewrite.
  const QDateTime old = QDateTime::currentDateTime().addYears(-1);
  std::map<QString, QDateTime> written;
  for (const QString& file : QDir(mysql_file("")).entryList(QDir::Files)) {
    if (file.startsWith("mysqld.")) continue;  // the server's own pid, socket and log
    QFile f(mysql_file(file));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << file;
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime)) << file;
    written[file] = QFileInfo(f).lastModified();
  }
  free_statics();
  init_statics();
  answers->messages.clear();

  connect_and_upgrade_db();
  QElapsedTimer timer;
  timer.start();
  EXPECT_TRUE(wait_for_database_or_install());
  const qint64 waited = timer.elapsed();
  EXPECT_GE(waited, 50);
  EXPECT_LT(waited, 200) << "one wait of 50 ms, not four";
  EXPECT_TRUE(answers->messages.empty()) << answers->texts().join("|");
  ASSERT_NE(state().db_connection, nullptr);
  std::map<QString, QDateTime> now;
  for (const auto& [file, time] : written) now[file] = QFileInfo(mysql_file(file)).lastModified();
  EXPECT_EQ(now, written);
  EXPECT_EQ(server_pid(), pid);
}

TEST_F(LocalDbService, ScriptsStopAndStartTheServerAndKeepTheShopsData) {
  write_mysql_service_files();
  auto c = connect_shop_database();
  ASSERT_NE(c, nullptr) << "installed and started by writing the service files";
  ASSERT_TRUE(c->run("insert into 桌台分类 (分类) values ('四区')"));
  c.reset();
  const qint64 first = server_pid();

  // Installing and starting again against the running server changes nothing.
  EXPECT_TRUE(run_service_script("安装服务"));
  EXPECT_TRUE(run_service_script("启动服务"));
  EXPECT_EQ(server_pid(), first);

  EXPECT_TRUE(run_service_script("停止服务"));
  EXPECT_TRUE(process_ended(first));
  EXPECT_EQ(connect_shop_database(), nullptr);
  EXPECT_TRUE(run_service_script("停止服务")) << "stopping a stopped server";

  EXPECT_TRUE(run_service_script("启动服务"));
  c = connect_shop_database();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(first_value(*c, "select count(*) from 桌台分类 where 分类='四区'"), "1");
  c.reset();

  // Removing the service stops the server and leaves its data.
  const qint64 second = server_pid();
  EXPECT_TRUE(run_service_script("卸载服务"));
  EXPECT_TRUE(process_ended(second));
  EXPECT_TRUE(QFileInfo::exists(mysql_file("data/db_zlv5")));
  EXPECT_TRUE(answers->messages.empty());
}

TEST_F(LocalDbService, WithoutTheMysqlFolderTheInstallationFailsAndEndsTheProgram) {
  ASSERT_TRUE(QDir(mysql_file("")).removeRecursively());
  connect_and_upgrade_db();
  ASSERT_EQ(state().db_connection, nullptr);

  answers->expect_message("检测没有找到数据库，请点击安装").expect_message("数据库安装失败请重现打开软件再试！");
  try {
    wait_for_database_or_install();
    ADD_FAILURE() << "a failed installation did not end the program";
  } catch (const ProgramEnded& ended) {
    EXPECT_NE(ended.code, 0);
  }
  ASSERT_EQ(answers->messages.size(), 2u);
  EXPECT_EQ(answers->messages[1].caption, "错误！");
  EXPECT_FALSE(QFileInfo::exists(mysql_file(""))) << "nothing is written without the folder";
  EXPECT_TRUE(state().mysql_server_version.isEmpty());
}

}  // namespace
