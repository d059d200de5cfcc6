#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "folder_snapshot.h"
#include "staged_install.h"
#include "test_helpers.h"
#include "test_zip_maker.h"

namespace {

constexpr int kFiles = 30;

// An installation of 32 files (one more only the old version has) and an archive of the new
// version with 33: each old file is replaced, one file and one folder are new. Installing moves
// 32 old files aside and places 33 new ones, 65 renames in all.
class InstallRecoveryTest : public testing::Test {
 protected:
  void SetUp() override {
    // Beside the programs, so that they can be linked into the run folder instead of copied.
    tests_ = QCoreApplication::applicationDirPath();
    scratch_.emplace(tests_ + "/install-recovery-XXXXXX");
    ASSERT_TRUE(scratch_->isValid());
    archive_ = scratch_->filePath("new.zip");
    std::vector<ZipItem> items = {{"shop-program", "new program", S_IFREG | 0755},
                                  {"skin/update.ini", "[下载]\r\n版本=2.0\r\n", S_IFREG | 0644},
                                  {"extra/new-only.txt", "only in the new version", S_IFREG | 0644}};
    for (int i = 0; i < kFiles; ++i) items.push_back({data_name(i).toUtf8(), "new " + QByteArray::number(i), 0});
    ASSERT_TRUE(make_zip(archive_, items));

    // What a whole installation gives, for comparison.
    const QString clean = make_old_installation("clean");
    ASSERT_EQ(run_installer(clean, -1), 0);
    all_new_ = installed_state(clean);
    all_old_ = installed_state(make_old_installation("old"));
    ASSERT_NE(all_new_, all_old_);
  }

  static QString data_name(int i) { return QString("data/f%1.txt").arg(i, 2, 10, QChar('0')); }

  QString make_old_installation(const QString& name) const {
    const QString run = scratch_->filePath(name);
    QDir().mkpath(run + "/skin");
    QDir().mkpath(run + "/data");
    write(run + "/shop-program", "old program", 0755);
    write(run + "/skin/update.ini", "[下载]\r\n版本=1.0\r\n", 0644);
    write(run + "/data/old-only.txt", "kept by both versions", 0644);
    for (int i = 0; i < kFiles; ++i) write(run + "/" + data_name(i), "old " + QByteArray::number(i), 0600);
    return run;
  }

  static void write(const QString& path, const QByteArray& bytes, int mode) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
  }

  // The installation's files with modes and contents, relative paths; the programs linked in for
  // the test and what they make at start are left out, anything of an installation is kept.
  static QStringList installed_state(const QString& run) {
    QStringList state;
    for (QString line : folder_snapshot(run)) {
      line.remove(0, run.size() + 1);
      const QString name = line.section(' ', 0, 0);
      const QString top = name.section('/', 0, 0);
      if (name == "shop-program" || name == "skin/update.ini" || top == "data" || top == "extra" ||
          top.startsWith(".update"))
        state << line;
    }
    return state;
  }

  // The installer's exit code; -1 when it was killed.
  int run_installer(const QString& run, int kill_after) const {
    QProcess p;
    QStringList args = {archive_, run};
    if (kill_after >= 0) args << QString::number(kill_after);
    p.start(tests_ + "/install_archive", args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  static bool no_leftovers(const QString& run) {
    return QDir(run).entryList({".update-*"}, QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty();
  }

  // Starts the program from inside the run folder (linked there, so that the folder is its own),
  // waits until the journal and every leftover are gone, then stops it.
  void start_until_recovered(const QString& program, const QString& run) const {
    const QString linked = run + "/" + program;
    const QString built = QString(BUFFETPOS_RUN_DIR) + "/" + program;
    if (::link(QFile::encodeName(built).constData(), QFile::encodeName(linked).constData()) != 0) {
      ASSERT_TRUE(QFile::copy(built, linked)) << built.toStdString();
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("BUFFETPOS_DB_PORT", QString::number(free_port()));  // no database for it to touch
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(run);
    p.start(linked, {});
    ASSERT_TRUE(p.waitForStarted());
    const bool recovered = QTest::qWaitFor(
        [&] { return !QFileInfo::exists(run + "/" + kInstallJournal) && no_leftovers(run); }, 30000);
    p.kill();
    p.waitForFinished();
    EXPECT_TRUE(recovered) << program.toStdString();
  }

  QString tests_;
  std::optional<QTemporaryDir> scratch_;
  QString archive_;
  QStringList all_new_, all_old_;
};

TEST_F(InstallRecoveryTest, AnInstallationKilledAnywhereIsFinishedByTheNextStartOfEitherProgram) {
  // Old files set aside (1, 16, 32), new ones placed (33, 50, 65): every stage of the moves.
  for (const char* program : {"update", "buffetpos"}) {
    for (int kill_after : {1, 16, 32, 33, 50, 65}) {
      SCOPED_TRACE(std::string(program) + " after " + std::to_string(kill_after) + " files");
      const QString run = make_old_installation(QString("%1-%2").arg(program).arg(kill_after));
      ASSERT_EQ(run_installer(run, kill_after), -1) << "the installer was to be killed";
      ASSERT_TRUE(QFileInfo::exists(run + "/" + kInstallJournal));
      const QStringList broken = installed_state(run);
      EXPECT_NE(broken, all_new_);
      EXPECT_NE(broken, all_old_);

      start_until_recovered(program, run);
      EXPECT_EQ(installed_state(run), all_new_);
    }
  }
}

// A start while another process installs leaves the folder alone; leftovers of an installation
// that never wrote its journal (killed while unpacking) are removed and the old version stays.
TEST_F(InstallRecoveryTest, AStartLeavesARunningInstallationAloneAndClearsLeftovers) {
  const QString run = make_old_installation("leftovers");
  QDir().mkpath(run + "/.update-staging-abc123/data");
  write(run + "/.update-staging-abc123/data/f00.txt", "half unpacked", 0644);
  QDir().mkpath(run + "/.update-old-def456");
  write(run + "/.update-probe-ghi789", "", 0600);
  {
    const InstallLock installing(run, true);
    ASSERT_TRUE(installing.held());
    EXPECT_EQ(recover_interrupted_install(run).outcome, InstallRecovery::Outcome::Busy);
    EXPECT_FALSE(no_leftovers(run));
  }
  const auto r = recover_interrupted_install(run);
  EXPECT_EQ(r.outcome, InstallRecovery::Outcome::Nothing);
  EXPECT_TRUE(r.message.isEmpty());
  EXPECT_TRUE(no_leftovers(run));
  EXPECT_EQ(installed_state(run), all_old_);
}

// Recovery after a kill, called directly: it says what it did, and a second start finds nothing.
TEST_F(InstallRecoveryTest, TheRecoveryTellsWhatItDidOnce) {
  const QString run = make_old_installation("told");
  ASSERT_EQ(run_installer(run, 40), -1);
  const auto r = recover_interrupted_install(run);
  EXPECT_EQ(r.outcome, InstallRecovery::Outcome::Completed);
  EXPECT_EQ(r.message, "上次升级中断，已完成安装。");
  EXPECT_EQ(installed_state(run), all_new_);
  EXPECT_EQ(recover_interrupted_install(run).outcome, InstallRecovery::Outcome::Nothing);
}

}  // namespace
