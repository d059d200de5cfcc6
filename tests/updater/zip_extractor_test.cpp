/*
 * Drives ZipExtractor end to end on archives built by make_zip inside a scratch folder: a small
 * installation is laid out in a run folder, an archive is extracted into it, and the tests check
 * contents, installed modes, progress events and error texts. The fixture records each
 * extract_progress signal with the entry name current when it fired, so reached_100 tells whether
 * a run reported completion. Refused, damaged and uninstallable archives are rebuilt per case and
 * must leave a snapshot of the whole scratch folder exactly as it was before.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "folder_snapshot.h"
#include "gbk.h"
#include "permission_bits.h"
#include "test_zip_maker.h"
#include "zip_extractor.h"

namespace {

// Full st_mode values, file type included, as make_zip takes them for an entry's Unix mode.
constexpr int kExecutable = S_IFREG | 0755;
constexpr int kPlain = S_IFREG | 0644;

// A run folder (target) inside a scratch folder, so that anything leaving it can be seen.
class ZipExtractorTest : public testing::Test {
 protected:
  void SetUp() override {
    // The run folder sits one level down so that anything written outside it still lands in the
    // scratch folder, where the snapshot sees it.
    target = scratch.path() + "/run";
    make_installation();
    archive = scratch.path() + "/new.zip";
    // The entry name is read at the moment of the signal, pairing each percentage with the entry
    // being worked on.
    QObject::connect(&zip, &ZipExtractor::extract_progress,
                     [this](int percent) { events.push_back({percent, zip.current_entry_name()}); });
  }

  void make_installation() const {
    QDir().mkpath(target + "/skin");
    // The existing skin folder, ini and program are what the update replaces; the refusal tests
    // compare against exactly this layout.
    write(target + "/skin/update.ini", "[下载]\r\n版本=1.0\r\n");
    write(target + "/buffetpos", "old program");
    // The old program is made executable so that a mode-less replacement has an executable file to
    // take its mode from.
    QFile::setPermissions(target + "/buffetpos", QFile::permissions(target + "/buffetpos") | QFile::ExeOwner);
  }

  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT in a void helper ends only the helper, not the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray read(const QString& path) { return file_bytes(path); }
  // Everything below the scratch folder except the archive, so that anything leaving the run
  // folder shows too.
  QStringList snapshot() const { return folder_snapshot(scratch.path(), {archive}); }
  // 100 is the last event of a completed run (see the expected list below), so a failing run must
  // never reach it.
  bool reached_100() const {
    return std::any_of(events.begin(), events.end(), [](const auto& e) { return e.first == 100; });
  }

  // Declared first, so it is destroyed last, after the extractor and the paths that point into it.
  QTemporaryDir scratch;
  QString target;
  QString archive;
  ZipExtractor zip;
  std::vector<std::pair<int, QString>> events;
};

TEST_F(ZipExtractorTest, UnpacksNestedFoldersAndChineseNamesReportingEachEntry) {
  ASSERT_TRUE(make_zip(archive, {
                                    {"skin/", {}, S_IFDIR | 0755},
                                    {"skin/update.ini", "[下载]\r\n版本=2.0\r\n", kPlain},
                                    {"a/b/c/deep.txt", "deep", kPlain},
                                    {QString("中文/说明.txt").toUtf8(), "utf-8 name", kPlain, true},
                                    {gbk::encode("旧版/文件.txt"), "gbk name"},
                                    {"buffetpos", "#!/bin/sh\n", kExecutable},
                                }));
  // error() is printed on failure so the reason shows in the test output.
  ASSERT_TRUE(zip.extract(archive, target)) << zip.error();

  EXPECT_EQ(read(target + "/skin/update.ini"), "[下载]\r\n版本=2.0\r\n");
  EXPECT_EQ(read(target + "/a/b/c/deep.txt"), "deep");
  EXPECT_EQ(read(target + "/中文/说明.txt"), "utf-8 name");
  EXPECT_EQ(read(target + "/旧版/文件.txt"), "gbk name");
  EXPECT_EQ(read(target + "/buffetpos"), "#!/bin/sh\n");
  EXPECT_TRUE(QFileInfo(target + "/buffetpos").isExecutable());
  // No hidden staging entries may remain in the run folder after a successful run.
  EXPECT_TRUE(QDir(target).entryList({".update-staging*"}, QDir::AllEntries | QDir::Hidden).isEmpty());

  // With six entries the percentage appears to be index times 100 over 6, rounded down: 1 gives
  // 16, 4 gives 66, 5 gives 83, and a final 100 repeats the last name.
  const std::vector<std::pair<int, QString>> expected = {
      {0, "skin/"},         {16, "skin/update.ini"}, {33, "a/b/c/deep.txt"}, {50, "中文/说明.txt"},
      {66, "旧版/文件.txt"}, {83, "buffetpos"},       {100, "buffetpos"},
  };
  EXPECT_EQ(events, expected);
}

TEST_F(ZipExtractorTest, RefusesArchivesWithEntriesThatLeaveTheFolder) {
  // An absolute path into the scratch folder, outside the run folder, used both as a name and as a
  // link target.
  const QByteArray outside = QFile::encodeName(scratch.path() + "/evil.txt");
  // Each bad entry follows a valid good.txt, so the snapshot check proves the whole archive is
  // refused before anything is written, rather than only the bad entry being skipped.
  const std::vector<ZipItem> bad = {
      {"../evil.txt", "x", kPlain},
      {"a/../../evil.txt", "x", kPlain},
      {outside, "x", kPlain},
      {"C:/evil.txt", "x"},
      {"..\\evil.txt", "x"},
      {"link", outside, S_IFLNK | 0777},
      {QByteArray("\xff\xfe.txt"), "x"},  // neither UTF-8 nor GBK
  };
  const QStringList before = snapshot();
  for (const ZipItem& item : bad) {
    SCOPED_TRACE(item.name.toStdString());
    // Events are cleared per case so reached_100 sees only this extraction.
    events.clear();
    ASSERT_TRUE(make_zip(archive, {{"good.txt", "good", kPlain}, item}));
    EXPECT_FALSE(zip.extract(archive, target));
    EXPECT_FALSE(reached_100());
    EXPECT_EQ(snapshot(), before);  // not even the good entry, nothing outside
  }
}

TEST_F(ZipExtractorTest, ADamagedArchiveLeavesTheInstallationUntouched) {
  const QStringList before = snapshot();
  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  // The three damages break the archive in different places: a CRC mismatch is only noticed while
  // reading entry data, a cut file loses the central directory at its end, and an HTML page has no
  // ZIP structure at all.
  const Case cases[] = {
      {"entry with a wrong CRC", [this] { ASSERT_TRUE(damage_entry(archive, "skin/update.ini")); }},
      {"cut archive",
       [this] {
         const QByteArray bytes = read(archive);
         // Keeping the first half leaves the local entries readable but drops the end of the
         // archive.
         write(archive, bytes.left(bytes.size() / 2));
       }},
      {"not an archive", [this] { write(archive, "<html>not found</html>"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events.clear();
    ASSERT_TRUE(make_zip(archive, {{"buffetpos", "new program", kExecutable, false, true},
                                   {"skin/update.ini", "[下载]\r\n版本=2.0\r\n", kPlain, false, true}}));
    c.damage();
    EXPECT_FALSE(zip.extract(archive, target));
    // A failure must always come with a message for the operator.
    EXPECT_FALSE(zip.error().isEmpty());
    EXPECT_FALSE(reached_100());
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(ZipExtractorTest, ModesAreRestoredAndExecutablesStayExecutable) {
  struct Case {
    QByteArray name;
    int unix_mode;  // 0: an archive made on Windows
    bool executable;
  };
  const Case cases[] = {
      {"update", kExecutable, true},     // new file, mode from the archive
      {"buffetpos", 0, true},            // replaced file keeps its mode
      {"readme.txt", 0, false},          // new file without a mode
      {"tool.sh", kPlain, false},
  };
  std::vector<ZipItem> items;
  // Only name, data and mode are given; the remaining ZipItem fields keep their defaults.
  for (const Case& c : cases) items.push_back({c.name, "content", c.unix_mode});
  ASSERT_TRUE(make_zip(archive, items));
  ASSERT_TRUE(zip.extract(archive, target)) << zip.error();
  for (const Case& c : cases) {
    EXPECT_EQ(read(target + "/" + c.name), "content");
    EXPECT_EQ(QFileInfo(target + "/" + c.name).isExecutable(), c.executable) << c.name.toStdString();
  }
}

TEST_F(ZipExtractorTest, ARunningProgramIsReplaced) {
  // A copy of sleep stands in for the running updater: its file cannot be opened for writing.
  ASSERT_TRUE(QFile::copy("/bin/sleep", target + "/update"));
  QProcess running;
  running.start(target + "/update", {"30"});
  ASSERT_TRUE(running.waitForStarted());
  QFile busy(target + "/update");
  // Confirms the condition holds here before relying on it.
  EXPECT_FALSE(busy.open(QIODevice::WriteOnly | QIODevice::Append));

  ASSERT_TRUE(make_zip(archive, {{"update", "#!/bin/sh\necho new\n", kExecutable}}));
  EXPECT_TRUE(zip.extract(archive, target)) << zip.error();
  EXPECT_EQ(read(target + "/update"), "#!/bin/sh\necho new\n");
  EXPECT_TRUE(QFileInfo(target + "/update").isExecutable());
  // Killed only after the checks so the program is still running while its file is replaced.
  running.kill();
  running.waitForFinished();
}

TEST_F(ZipExtractorTest, NamesWithoutTheUtf8FlagAreGbkEvenWhenTheyReadAsUtf8) {
  ASSERT_TRUE(make_zip(archive, {
                                    {gbk::encode("图片/背景.png"), "gbk", kPlain},
                                    {QString("图片/按钮.png").toUtf8(), "utf-8", kPlain, true},
                                    {gbk::encode("系统/设置.ini"), "gbk"},
                                }));
  ASSERT_TRUE(zip.extract(archive, target)) << zip.error();
  EXPECT_EQ(read(target + "/图片/背景.png"), "gbk");
  // The GBK and the UTF-8 spelling of the same folder must end up as one folder on disk.
  EXPECT_EQ(read(target + "/图片/按钮.png"), "utf-8");  // one folder, whichever way it was named
  EXPECT_EQ(read(target + "/系统/设置.ini"), "gbk");
  EXPECT_EQ(QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);  // skin, 图片, 系统
}

// The updater runs as root: whatever the archive or the umask says, nothing it installs may be
// writable by others.
TEST_F(ZipExtractorTest, EverythingIsInstalled0755Or0644WhateverTheArchiveSays) {
  // Old files are made world-writable first, so the test shows that their modes are reset, not
  // kept.
  write(target + "/tool", "old tool");
  write(target + "/notes.txt", "old notes");
  ::chmod(QFile::encodeName(target + "/tool").constData(), 0777);       // old executable, world-writable
  ::chmod(QFile::encodeName(target + "/notes.txt").constData(), 0666);  // old plain file, world-writable
  ::chmod(QFile::encodeName(target + "/skin").constData(), 0777);
  struct Case {
    ZipItem item;
    int mode;  // as installed
  };
  const Case cases[] = {
      {{"skin/", {}, S_IFDIR | 0777}, 0755},            // an existing folder
      {{"private/", {}, S_IFDIR | 0700}, 0755},         // a new one
      {{"docs/", {}, S_IFDIR | 0555}, 0755},            // read-only in the archive
      {{"shared/", {}}, 0755},                          // made on Windows: no mode
      {{"docs/manual.txt", "manual", S_IFREG | 0666}, 0644},
      {{"docs/secret.txt", "secret", S_IFREG | 0600}, 0644},
      {{"bin/run.sh", "run", S_IFREG | 0777}, 0755},    // "bin" is made for it, named nowhere
      {{"bin/setuid", "suid", S_IFREG | 06775}, 0755},
      {{"bin/owner-only", "x", S_IFREG | 0700}, 0755},
      {{"new.txt", "new"}, 0644},                       // no mode, new
      {{"tool", "new tool"}, 0755},                     // no mode: the old one was executable
      {{"notes.txt", "new notes"}, 0644},               // no mode: the old one was not
  };
  std::vector<ZipItem> items;
  for (const Case& c : cases) items.push_back(c.item);
  ASSERT_TRUE(make_zip(archive, items));
  // A zero umask hides nothing, so any group- or world-writable bit would survive creation; the
  // old umask is restored before the ASSERT so a failure cannot leak it into later tests.
  const mode_t umask_before = ::umask(0);  // the widest a starting installer could have
  const bool done = zip.extract(archive, target);
  ::umask(umask_before);
  ASSERT_TRUE(done) << zip.error();
  const auto mode_of = [&](const QString& relative) {
    // lstat reports the entry itself, so a link would show its own mode rather than its target's.
    struct stat st {};
    ::lstat(QFile::encodeName(target + "/" + relative).constData(), &st);
    // 07777 keeps the set-user-id, set-group-id and sticky bits, so a kept 06775 would fail the
    // 0755 comparison.
    return static_cast<int>(st.st_mode & 07777);
  };
  for (const Case& c : cases) {
    // Folder names lose their trailing slash to match the path on disk; the names here are all
    // ASCII, so UTF-8 decoding is exact.
    const QString relative = QString::fromUtf8(c.item.name).chopped(c.item.name.endsWith('/') ? 1 : 0);
    EXPECT_EQ(mode_of(relative), c.mode) << relative.toStdString() << " archived " << std::oct << c.item.unix_mode;
    if (!c.item.name.endsWith('/')) EXPECT_EQ(read(target + "/" + relative), c.item.data);
  }
  // The folder only implied by bin/run.sh must get the same 0755.
  EXPECT_EQ(mode_of("bin"), 0755);
}

// Folders and files that refuse the update at each step of putting it in place; the runner is
// held to permission bits even as root. Every time, nothing of the update may remain.
TEST_F(ZipExtractorTest, AnUpdateThatCannotBeCompletedLeavesTheInstallationExactlyAsItWas) {
  // Any uid other than the runner's; no account with it needs to exist.
  constexpr uid_t kOtherUser = 12345;
  const QByteArray skin = QFile::encodeName(target + "/skin");
  const QByteArray ini = QFile::encodeName(target + "/skin/update.ini");
  // False when the case cannot be arranged here (giving files away needs root).
  const auto give_away = [&](mode_t skin_mode, bool ini_too) {
    // Short-circuits at the first failing call, so a runner that is not root gets false as soon as
    // chown is refused.
    return ::chown(skin.constData(), kOtherUser, kOtherUser) == 0 && ::chmod(skin.constData(), skin_mode) == 0 &&
           (!ini_too || ::chown(ini.constData(), kOtherUser, kOtherUser) == 0);
  };
  const ZipItem program{"buffetpos", "new program", kExecutable};
  const ZipItem new_data{"data/readme.txt", "new data", kPlain};
  const ZipItem new_ini{"skin/update.ini", "[下载]\r\n版本=2.0\r\n", kPlain};
  struct Case {
    const char* what;
    std::vector<ZipItem> items;
    std::function<bool()> arrange;
    QString error;  // how the error begins
  };
  // Each expected error begins with a fixed phrase and the full path of what refused, so
  // startsWith checks both the step and the place.
  const Case cases[] = {
      {"a new folder in a read-only folder",
       {program, new_data, {QString("skin/新皮肤/背景.png").toUtf8(), "png", kPlain, true}},
       [&] { return ::chmod(skin.constData(), 0555) == 0; },
       "文件夹无法创建：" + target + "/skin/新皮肤"},
      {"a file into a read-only folder",
       {program, new_data, new_ini},
       [&] { return ::chmod(skin.constData(), 0555) == 0; },
       "文件夹无法写入：" + target + "/skin"},
      {"a file another user holds in a sticky folder",
       {program, new_data, new_ini},
       [&] { return give_away(01777, true); },
       "文件无法替换：" + target + "/skin/update.ini"},
      {"the mode of another user's folder, after every file is in place",
       {program, new_data, new_ini, {"skin/", {}, S_IFDIR | 0755}},
       [&] { return give_away(0777, false); },
       "文件夹权限无法设置：" + target + "/skin"},
      {"a file where a folder must go",
       {program, new_data},
       [&] {
         write(target + "/data", "a file");
         return true;
       },
       "不是文件夹：" + target + "/data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::chmod(skin.constData(), 0755);
    QDir(target).removeRecursively();
    make_installation();
    // Only a runner that is not root may skip; as root every case must be arranged, so none is
    // silently skipped.
    if (!c.arrange()) {
      ASSERT_NE(::geteuid(), 0u) << "could not be arranged";
      continue;  // needs root
    }
    // Taken after arranging, so the read-only or given-away state itself is what must survive.
    const QStringList before = snapshot();
    ASSERT_TRUE(make_zip(archive, c.items));
    events.clear();
    bool installed = false;
    {
      // The block limits enforcement to the extraction, so the checks below run without it.
      PermissionBitsEnforced enforced;
      installed = zip.extract(archive, target);
    }
    EXPECT_FALSE(installed);
    EXPECT_TRUE(zip.error().startsWith(c.error)) << zip.error().toStdString();
    // These failures come from the installation, so the archive must not be reported as unusable.
    EXPECT_FALSE(zip.archive_unusable());
    EXPECT_FALSE(reached_100());
    EXPECT_EQ(snapshot(), before);
  }
  ::chmod(skin.constData(), 0755);
}

}  // namespace
