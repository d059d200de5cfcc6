/*
 * Backup and restore are tested against real test databases: run_mysqldump writes a dump named
 * after a time into a folder, is_complete_dump checks it, and run_mysql_restore or restore_backup
 * loads it, the latter after writing a safety copy. Databases are compared table by table through
 * table_checksums. Cases cover a round trip into a fresh database, failed and cut dumps, a load
 * that fails half way, how the password reaches the tool, file modes, and MaintenanceTask steps
 * against a server that never answers. Each test gets a schema-upgraded database and its own
 * temporary folder.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

#include "backoffice/stores/database_backup.h"
#include "core/database/schema_upgrade.h"
#include "silent_listener.h"
#include "test_db.h"
#include "test_helpers.h"

namespace {

QByteArray file_bytes(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as an empty array rather than failing the test.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An ASSERT here only returns from this helper; the calling test carries on after a failed write.
void write_file(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every table's name with the checksum of its rows; two databases with the same rows agree.
std::map<QString, QString> table_checksums(db::Connection& conn) {
  // A std::map is ordered by name, so two results compare equal only with the same tables and the
  // same sums. A failed "show tables" gives an empty map; a table whose checksum query fails is
  // left out, and either failure is recorded.
  std::map<QString, QString> sums;
  const auto tables = conn.query("show tables");
  EXPECT_TRUE(tables);
  if (!tables) return sums;
  for (const db::Row& t : tables->rows) {
    // Backticks let the Chinese table names through as identifiers.
    const auto sum = conn.query("checksum table `" + t.at(0) + "`");
    EXPECT_TRUE(sum) << conn.last_error().toStdString();
    if (sum) sums[t.at(0)] = sum->first("Checksum");
  }
  return sums;
}

// QDir::Files without QDir::Hidden leaves hidden files out of the list.
QStringList files_in(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

class DatabaseBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = db_.connect();
    ASSERT_TRUE(conn_);
    ASSERT_EQ(upgrade_schema(conn_.get()), "");
    ASSERT_TRUE(folder_.isValid());
  }

  // Rows that a dump must carry over exactly: Chinese, a quote, a backslash, a binary picture.
  void seed() {
    QByteArray picture;
    // Since 7 and 256 share no factor, i*7%256 takes all 256 byte values for i from 0 to 255, and
    // 3000 bytes repeat them.
    for (int i = 0; i < 3000; ++i) picture.append(char(i * 7 % 256));
    ASSERT_TRUE(conn_->run("insert into 商品 (名称,价格,数量,拼音,图片) values (?,?,?,?,?)",
                           {"麻辣锅底'特\\辣", "12.50", 30, "mlgd", QString::fromLatin1(picture.toHex())}));
    ASSERT_TRUE(conn_->run("update 商品 set 图片=unhex(图片)"));
    ASSERT_TRUE(conn_->run("insert into 会员 (卡号,姓名,消费积分) values ('1001','张三丰',88.5)"));
    ASSERT_TRUE(conn_->run("insert into 账单 (流水,桌号,时间,现金消费) values ('20140524090503','一号桌','2014-05-24','96.00')"));
    ASSERT_TRUE(conn_->run("insert into 酒水账单 (名称,数量,单价,流水) values ('王老吉','2','5.00','20140524090503')"));
  }

  db::ConnectParams params() const { return db_.params(); }
  TestDatabase db_;
  std::unique_ptr<db::Connection> conn_;
  QTemporaryDir folder_;
};

TEST_F(DatabaseBackup, RoundTripIntoAFreshDatabaseKeepsEveryRowAndTheGbkTables) {
  seed();
  const QDateTime at(QDate(2014, 5, 24), QTime(9, 5, 3));
  const MaintenanceResult backup = run_mysqldump(params(), folder_.path(), at);
  ASSERT_TRUE(backup.ok) << backup.message.toStdString();
  EXPECT_EQ(backup.message, kBackupDoneMessage);
  // The file name comes from the time passed in: 2014-05-24 09:05:03 gives
  // "2014年05月24日09时05分03秒.sql".
  EXPECT_EQ(backup.file, folder_.filePath("2014年05月24日09时05分03秒.sql"));
  EXPECT_EQ(files_in(folder_.path()), QStringList{"2014年05月24日09时05分03秒.sql"});
  EXPECT_TRUE(is_complete_dump(backup.file));

  TestDatabase fresh;
  const MaintenanceResult restored = run_mysql_restore(fresh.params(), backup.file);
  ASSERT_TRUE(restored.ok) << restored.message.toStdString();
  EXPECT_EQ(restored.message, kRestoreDoneMessage);
  auto other = fresh.connect();
  ASSERT_TRUE(other);
  EXPECT_EQ(table_checksums(*other), table_checksums(*conn_));
  EXPECT_EQ(first_value(*other, "select 名称 from 商品"), "麻辣锅底'特\\辣");
  EXPECT_EQ(first_value(*other, "select 姓名 from 会员"), "张三丰");
  // Counting tables whose collation is not gbk must give 0, so the restore kept gbk on every
  // table.
  EXPECT_EQ(first_value(*other,
                        "select count(*) from information_schema.tables where table_schema=database() and "
                        "table_collation not like 'gbk%'"),
            "0");
}

TEST_F(DatabaseBackup, RestoreAfterChangesBringsBackEveryTableAndKeepsASafetyCopy) {
  seed();
  const auto before = table_checksums(*conn_);
  const MaintenanceResult backup = run_mysqldump(params(), folder_.path(), QDateTime(QDate(2014, 5, 24), QTime(9, 0)));
  ASSERT_TRUE(backup.ok) << backup.message.toStdString();

  ASSERT_TRUE(conn_->run("update 商品 set 名称='改过的', 图片=null"));
  ASSERT_TRUE(conn_->run("delete from 会员"));
  ASSERT_TRUE(conn_->run("insert into 日记账 (摘要,收入) values ('新加的','1.00')"));
  // The changes must alter the checksums, or restoring to `before` would prove nothing.
  ASSERT_NE(table_checksums(*conn_), before);

  const MaintenanceResult restored =
      restore_backup(params(), backup.file, folder_.path(), QDateTime(QDate(2014, 5, 24), QTime(10, 0)));
  ASSERT_TRUE(restored.ok) << restored.message.toStdString();
  EXPECT_EQ(table_checksums(*conn_), before);
  EXPECT_EQ(QFileInfo(restored.file).fileName(), "2014年05月24日10时00分00秒还原前.sql");
  // The list is sorted by name: the 09时 backup comes before the safety copy, named from the 10:00
  // restore time with 还原前.
  EXPECT_EQ(list_backups(folder_.path()), (QStringList{backup.file, restored.file}));
}

// A dump that fails leaves no file that could pass for a backup.
TEST_F(DatabaseBackup, AFailedDumpIsReportedAndLeavesNoFile) {
  struct Case {
    const char* what;
    std::function<void(db::ConnectParams&)> change;
  };
  // Each case breaks exactly one connection parameter.
  const Case cases[] = {
      {"wrong port", [](db::ConnectParams& p) { p.port = free_port(); }},
      {"wrong password", [](db::ConnectParams& p) { p.password = "not-the-password"; }},
      {"no such database", [](db::ConnectParams& p) { p.database = "no_such_database_here"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db::ConnectParams p = params();
    c.change(p);
    const MaintenanceResult r = run_mysqldump(p, folder_.path());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith("备份失败：")) << r.message.toStdString();
    // The message must carry a reason after the 备份失败： prefix.
    EXPECT_GT(r.message.size(), QString("备份失败：").size());
    EXPECT_EQ(files_in(folder_.path()), QStringList());
    EXPECT_EQ(list_backups(folder_.path()), QStringList());
  }
}

TEST_F(DatabaseBackup, ACutDumpIsRefusedAndTheDatabaseIsUntouched) {
  seed();
  const MaintenanceResult backup = run_mysqldump(params(), folder_.path(), QDateTime(QDate(2014, 5, 24), QTime(9, 0)));
  ASSERT_TRUE(backup.ok);
  const QByteArray whole = file_bytes(backup.file);
  // Only the first half is kept, so the dump lacks its end.
  write_file(backup.file, whole.left(whole.size() / 2));
  // Changing the database after the dump makes any load of the cut file show up in the checksums.
  ASSERT_TRUE(conn_->run("delete from 会员"));
  const auto before = table_checksums(*conn_);

  const MaintenanceResult r = restore_backup(params(), backup.file, folder_.path());
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.message.startsWith(kRestoreFailedMessage)) << r.message.toStdString();
  EXPECT_EQ(table_checksums(*conn_), before);
  // Only the cut dump remains, so the restore was refused before a safety copy was written.
  EXPECT_EQ(files_in(folder_.path()).size(), 1) << "no safety copy for a refused restore";
}

// A complete dump whose middle fails: the client stops half way, the failure is shown with the
// name of the safety copy, and that copy brings the data back.
TEST_F(DatabaseBackup, ARestoreThatFailsHalfWayIsReportedAndTheSafetyCopyBringsTheDataBack) {
  seed();
  const MaintenanceResult backup = run_mysqldump(params(), folder_.path(), QDateTime(QDate(2014, 5, 24), QTime(9, 0)));
  ASSERT_TRUE(backup.ok);
  QByteArray text = file_bytes(backup.file);
  const qsizetype at = text.indexOf("DROP TABLE IF EXISTS `商品`");
  ASSERT_GT(at, 0);
  // The bad statement goes on the line after the start of CREATE TABLE `商品`, so the DROP before it
  // has run and the load breaks inside that statement. The end of the file is untouched, so
  // is_complete_dump still accepts it.
  text.insert(text.indexOf('\n', text.indexOf("CREATE TABLE `商品`", at)) + 1, "this is not sql;\n");
  write_file(backup.file, text);
  ASSERT_TRUE(is_complete_dump(backup.file));
  // This row is newer than the dump, so only the safety copy can bring it back.
  ASSERT_TRUE(conn_->run("insert into 日记账 (摘要,收入) values ('今天的','5.00')"));
  const auto before = table_checksums(*conn_);

  const MaintenanceResult r =
      restore_backup(params(), backup.file, folder_.path(), QDateTime(QDate(2014, 5, 24), QTime(11, 0)));
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.message.startsWith(QString(kRestoreFailedMessage) + "：")) << r.message.toStdString();
  EXPECT_TRUE(r.message.contains("2014年05月24日11时00分00秒还原前")) << r.message.toStdString();
  EXPECT_NE(table_checksums(*conn_), before) << "the failed load changed the database half way";
  // The mark stays after a failed load, and interrupted_restore points at that safety copy.
  EXPECT_EQ(interrupted_restore(folder_.path()), r.file) << "the next start is to offer the safety copy";

  const MaintenanceResult back = run_mysql_restore(params(), r.file);
  ASSERT_TRUE(back.ok) << back.message.toStdString();
  EXPECT_EQ(table_checksums(*conn_), before);
}

// The tools find the password in an option file only the owner reads, never in their arguments;
// the file is gone afterwards. A stand-in dump tool records what it got and writes a dump that
// was not completed, which must not pass for a backup.
TEST_F(DatabaseBackup, ThePasswordReachesTheToolsOnlyThroughAPrivateOptionFile) {
  QTemporaryDir tools;
  const QString record = tools.filePath("record");
  // The script writes three things to the record file: its arguments, the mode of the file named
  // by --defaults-file= in its first argument, and that file's contents. It then writes one line
  // to the --result-file path and exits 0. That one line is not a complete dump.
  const QString script = "#!/bin/sh\n"
                         "opt=${1#--defaults-file=}\n"
                         "{ echo \"$@\"; stat -c %a \"$opt\"; cat \"$opt\"; } > '" + record + "'\n"
                         "for a in \"$@\"; do case $a in --result-file=*) echo '-- MariaDB dump' > \"${a#--result-file=}\";; esac; done\n"
                         "exit 0\n";
  write_file(tools.filePath("mariadb-dump"), script.toUtf8());
  QFile::setPermissions(tools.filePath("mariadb-dump"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // Putting the scratch folder first on PATH makes this script the mariadb-dump that gets run.
  EnvOverride path("PATH", (tools.path() + ":" + qgetenv("PATH")).toUtf8());

  const MaintenanceResult r = run_mysqldump(params(), folder_.path());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "备份失败：备份文件不完整");
  EXPECT_EQ(files_in(folder_.path()), QStringList());

  const QStringList lines = QString::fromUtf8(file_bytes(record)).split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith("--defaults-file=")) << lines[0].toStdString();
  EXPECT_FALSE(lines[0].contains(params().password));
  // stat -c %a prints 600 for a file only its owner can read and write.
  EXPECT_EQ(lines[1], "600");
  EXPECT_TRUE(lines.join('\n').contains("password=\"" + params().password + "\""));
  // The option file's path is the first word of the first record line, less the --defaults-file=
  // prefix; neither it nor its folder may remain.
  const QString option_file = lines[0].section(' ', 0, 0).mid(QString("--defaults-file=").size());
  EXPECT_FALSE(QFileInfo::exists(option_file));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(option_file).path()));
}

// The dumps hold every account's password: files 0600 in a folder 0700, also when the folder was
// made open before. The restore's mark is gone once the load completed.
TEST_F(DatabaseBackup, DumpsAndTheSafetyCopyAreForTheOwnerOnly) {
  const QString data = folder_.filePath("data");
  ASSERT_TRUE(QDir().mkpath(data));
  // Opening the folder to 0755 first shows that the backup narrows an existing folder to 0700.
  ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
  const MaintenanceResult backup = run_mysqldump(params(), data, QDateTime(QDate(2014, 5, 24), QTime(9, 0)));
  ASSERT_TRUE(backup.ok) << backup.message.toStdString();
  EXPECT_EQ(mode_of(data), 0700);
  EXPECT_EQ(mode_of(backup.file), 0600);
  const MaintenanceResult restored = restore_backup(params(), backup.file, data, QDateTime(QDate(2014, 5, 24), QTime(10, 0)));
  ASSERT_TRUE(restored.ok) << restored.message.toStdString();
  EXPECT_EQ(mode_of(restored.file), 0600);
  EXPECT_FALSE(QFileInfo::exists(restore_marker_path(data)));
  // The backup and the safety copy remain, with no mark file beside them.
  EXPECT_EQ(files_in(data).size(), 2);
}

// Each step of a backup or a restore against a server that takes the connection and never
// answers: the thread goes on serving its events, and the tool ends on cancel or once it has
// made no progress for the time-out, its partial file removed and the database untouched.
TEST_F(DatabaseBackup, AHangingServerEndsEveryStepOnCancelOrTimeOutWithoutLeftovers) {
  seed();
  QTemporaryDir dumps;
  const MaintenanceResult good = run_mysqldump(params(), dumps.path(), QDateTime(QDate(2014, 5, 24), QTime(9, 0)));
  ASSERT_TRUE(good.ok) << good.message.toStdString();
  SilentListener server;
  db::ConnectParams hanging = params();
  // Every tool in the cases below connects to the listener, which accepts and then stays silent.
  hanging.port = server.port();
  const QString timed_out = "数据库服务器 3 秒没有响应，已停止";
  struct Case {
    const char* what;
    std::function<MaintenanceTask*()> make;
    bool cancel;
    QString message;  // how the result's message begins
  };
  const QString folder = folder_.path();
  // Each restore case fails while writing its safety copy, before any load, so its message says
  // the database was not changed.
  const Case cases[] = {
      {"backup, time-out", [&] { return MaintenanceTask::backup(hanging, folder); }, false,
       "备份失败：" + timed_out + "，未完成的文件已删除"},
      {"backup, cancelled", [&] { return MaintenanceTask::backup(hanging, folder); }, true, kBackupCancelledMessage},
      {"restore, time-out of the safety copy", [&] { return MaintenanceTask::restore(hanging, good.file, folder); },
       false, "恢复失败：还原前的安全备份没有成功，数据库没有改动（备份失败：" + timed_out + "，未完成的文件已删除）"},
      {"restore, cancelled", [&] { return MaintenanceTask::restore(hanging, good.file, folder); }, true,
       "恢复已取消，数据库没有改动"},
      {"load, time-out", [&] { return MaintenanceTask::load(hanging, good.file); }, false, "恢复失败：" + timed_out},
  };
  const auto before = table_checksums(*conn_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<MaintenanceTask> task(c.make());
    // Long enough for a slow machine to start the tool and reach the server first.
    task->set_stall_timeout_ms(c.cancel ? 600000 : 3000);
    bool finished = false;
    QObject::connect(task.get(), &MaintenanceTask::finished, [&] { finished = true; });
    int ticks = 0;
    QTimer tick;
    // Ticks only advance while this thread handles events, so reaching 20 of them shows start()
    // and the running tool do not block it.
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    // The accept count is taken before start, so the wait needs a connection made by this task.
    const int connected = server.accepted();
    task->start();
    EXPECT_TRUE(task->running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.accepted() > connected && ticks >= 20; }, 20000));
    // Still running: only where no time-out can have come first on a slow machine.
    if (c.cancel) EXPECT_FALSE(finished);
    if (c.cancel) task->cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
    EXPECT_FALSE(task->result().ok);
    EXPECT_EQ(task->result().message, c.message);
    // QDir::Hidden also counts hidden partial files. The good dump is in a separate folder, so
    // this folder must be empty after each case.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
  }
  // No case may have changed the database.
  EXPECT_EQ(table_checksums(*conn_), before);
}

// list_backups takes .sql in any letter case and leaves out .sql.part and .txt. It returns full
// paths and gives an empty list for a missing folder. backup_caption drops the folder and the
// extension.
TEST(BackupList, FindsSqlFilesWhateverTheirLetterCaseWithFullPathsAndCaptions) {
  QTemporaryDir folder;
  for (const char* name : {"2014年05月24日09时05分03秒.sql", "B.SQL", "c.sql.part", "d.txt"})
    write_file(folder.filePath(QString::fromUtf8(name)), "x");
  EXPECT_EQ(list_backups(folder.path()),
            (QStringList{folder.filePath("2014年05月24日09时05分03秒.sql"), folder.filePath("B.SQL")}));
  EXPECT_EQ(backup_caption(folder.filePath("2014年05月24日09时05分03秒.sql")), "2014年05月24日09时05分03秒");
  EXPECT_EQ(backup_caption("/x/B.SQL"), "B");
  EXPECT_EQ(list_backups(folder.filePath("missing")), QStringList());
}

}  // namespace
