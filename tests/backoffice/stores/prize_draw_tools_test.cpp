/*
 * Tests the prize draw tools inside a temporary run folder. reset_lottery_counter writes "0" to 次数
 * under 抽奖 in skin/update.ini and changes no other byte. When the file cannot be written it
 * reports the path. prize_picture_folder creates skin/cj when it is missing and returns its path.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "backoffice/stores/prize_draw_tools.h"
#include "ini_file.h"
#include "run_folder.h"

namespace {

// An unreadable file gives an empty array, so the comparisons still run and fail instead of
// stopping.
QByteArray file_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PrizeDrawTools, TheCounterResetWritesZeroAndLeavesTheUpdaterSectionAsItWas) {
  TempRunFolder run;
  const QString file = run.file("skin/update.ini");
  ASSERT_TRUE(write_ini_value("抽奖", "次数", "37", file));
  const QByteArray before = file_bytes(file);

  QString error;
  EXPECT_TRUE(reset_lottery_counter(&error)) << error.toStdString();
  EXPECT_EQ(read_ini_value("抽奖", "次数", file), "0");
  QByteArray expected = before;
  // The byte check only works if "=37" occurs exactly once, so that replacing it gives the single
  // expected change.
  ASSERT_EQ(expected.count("=37"), 1);
  EXPECT_EQ(file_bytes(file), expected.replace("=37", "=0"));
  EXPECT_EQ(read_ini_value("下载", "程序名", file), "buffetpos");
}

TEST(PrizeDrawTools, ACounterThatCannotBeWrittenIsReported) {
  TempRunFolder run;
  const QString file = run.file("skin/update.ini");
  ASSERT_TRUE(QFile::remove(file));
  // A folder at the file's path makes the write fail without depending on file permissions.
  ASSERT_TRUE(QDir().mkpath(file));  // a folder where the file should be
  QString error;
  EXPECT_FALSE(reset_lottery_counter(&error));
  EXPECT_EQ(error, "初始次数失败：无法写入文件 " + file);
}

TEST(PrizeDrawTools, ThePrizePictureFolderIsMadeWhenMissing) {
  TempRunFolder run;
  QDir(run.file("skin/cj")).removeRecursively();
  QString error;
  EXPECT_EQ(prize_picture_folder(&error), run.file("skin/cj"));
  EXPECT_TRUE(QFileInfo(run.file("skin/cj")).isDir());
}

}  // namespace
