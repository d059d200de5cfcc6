#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "gbk.h"
#include "test_zip_maker.h"
#include "zip_extractor.h"

namespace {

constexpr int kExecutable = S_IFREG | 0755;
constexpr int kPlain = S_IFREG | 0644;

// A run folder (target) inside a scratch folder, so that anything leaving it can be seen.
class ZipExtractorTest : public testing::Test {
 protected:
  void SetUp() override {
    target = scratch.path() + "/run";
    QDir().mkpath(target + "/skin");
    write(target + "/skin/update.ini", "[下载]\r\n版本=1.0\r\n");
    write(target + "/buffetpos", "old program");
    QFile::setPermissions(target + "/buffetpos", QFile::permissions(target + "/buffetpos") | QFile::ExeOwner);
    archive = scratch.path() + "/new.zip";
    QObject::connect(&zip, &ZipExtractor::extract_progress,
                     [this](int percent) { events.push_back({percent, zip.current_entry_name()}); });
  }

  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // Every file and folder below the scratch folder (except the archive) with its contents.
  QStringList snapshot() const {
    QStringList out;
    QDirIterator it(scratch.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (path == archive) continue;
      out << path + (it.fileInfo().isFile() ? "=" + read(path).toHex() : QByteArray());
    }
    out.sort();
    return out;
  }
  bool reached_100() const {
    return std::any_of(events.begin(), events.end(), [](const auto& e) { return e.first == 100; });
  }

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
  ASSERT_TRUE(zip.extract(archive, target)) << zip.error();

  EXPECT_EQ(read(target + "/skin/update.ini"), "[下载]\r\n版本=2.0\r\n");
  EXPECT_EQ(read(target + "/a/b/c/deep.txt"), "deep");
  EXPECT_EQ(read(target + "/中文/说明.txt"), "utf-8 name");
  EXPECT_EQ(read(target + "/旧版/文件.txt"), "gbk name");
  EXPECT_EQ(read(target + "/buffetpos"), "#!/bin/sh\n");
  EXPECT_TRUE(QFileInfo(target + "/buffetpos").isExecutable());
  EXPECT_TRUE(QDir(target).entryList({".update-staging*"}, QDir::AllEntries | QDir::Hidden).isEmpty());

  const std::vector<std::pair<int, QString>> expected = {
      {0, "skin/"},         {16, "skin/update.ini"}, {33, "a/b/c/deep.txt"}, {50, "中文/说明.txt"},
      {66, "旧版/文件.txt"}, {83, "buffetpos"},       {100, "buffetpos"},
  };
  EXPECT_EQ(events, expected);
}

TEST_F(ZipExtractorTest, RefusesArchivesWithEntriesThatLeaveTheFolder) {
  const QByteArray outside = QFile::encodeName(scratch.path() + "/evil.txt");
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
  const Case cases[] = {
      {"entry with a wrong CRC", [this] { ASSERT_TRUE(damage_entry(archive, "skin/update.ini")); }},
      {"cut archive",
       [this] {
         const QByteArray bytes = read(archive);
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
  EXPECT_FALSE(busy.open(QIODevice::WriteOnly | QIODevice::Append));

  ASSERT_TRUE(make_zip(archive, {{"update", "#!/bin/sh\necho new\n", kExecutable}}));
  EXPECT_TRUE(zip.extract(archive, target)) << zip.error();
  EXPECT_EQ(read(target + "/update"), "#!/bin/sh\necho new\n");
  EXPECT_TRUE(QFileInfo(target + "/update").isExecutable());
  running.kill();
  running.waitForFinished();
}

}  // namespace
