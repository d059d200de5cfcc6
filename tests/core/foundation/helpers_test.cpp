/*
 * Table-driven checks of the general helpers. They cover date-time texts and a compact time
 * serial, and text cut between two markers. They also cover byte sizes written in the Windows
 * shell's way and the leading number read from text. The rest cover creating folders, writing byte
 * files, running optional loaders in order, and telling a version line apart from other text. Each
 * test compares exact outputs for fixed inputs, and the file tests work inside a QTemporaryDir.
 */
#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

#include <QFileInfo>
#include <QTemporaryDir>

#include "core/state/thread_start.h"
#include "helpers.h"

// Form 0 is dashed date and colon time, form 1 puts a unit character after each field, and form 2
// is the date alone.
TEST(TimeTexts, ThreeFormsPadEveryFieldButTheYear) {
  const QDateTime newYear(QDate(2015, 1, 1), QTime(0, 0, 0));
  EXPECT_EQ(format_local_time(0, newYear), "2015-01-01 00:00:00");
  EXPECT_EQ(format_local_time(1, newYear), "2015年01月01日00时00分00秒");
  EXPECT_EQ(format_local_time(2, newYear), "2015-01-01");
  const QDateTime may(QDate(2014, 5, 24), QTime(9, 5, 3));
  EXPECT_EQ(format_local_time(0, may), "2014-05-24 09:05:03");
  EXPECT_EQ(format_local_time(1, may), "2014年05月24日09时05分03秒");
}

TEST(TimeTexts, SerialJoinsFieldsWithoutLeadingZeros) {
  struct Case {
    QDateTime at;
    const char* serial;
  } cases[] = {
      {QDateTime(QDate(2014, 5, 24), QTime(9, 5, 3)), "201452495 3"},
      {QDateTime(QDate(2014, 1, 11), QTime(1, 2, 3)), "20141111 23"},
      {QDateTime(QDate(2014, 11, 1), QTime(1, 2, 3)), "20141111 23"},
      {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), "202612312359 59"},
  };
  // The spaces in the expected texts only show the field borders and are removed before comparing.
  // Since fields are unpadded, 2014-01-11 01:02:03 and 2014-11-01 01:02:03 both give 20141111123,
  // so serials need not be unique.
  for (const Case& c : cases) EXPECT_EQ(make_time_serial(c.at), QString(c.serial).remove(' '));
}

TEST(TextBetween, MarkersMatchWithoutCaseAndMissingLeftStartsAtTheBeginning) {
  EXPECT_EQ(extract_text_between("/pos/zd/2014-05-24.XLS", "d/", ".xls"), "2014-05-24");
  // The left marker "d\" does not occur, so the text is taken from the start up to ".xls".
  EXPECT_EQ(extract_text_between("2014-05-24.xls", "d\\", ".xls"), "2014-05-24");
  EXPECT_EQ(extract_text_between("2014-05-24 09时.sql", "a\\", ".sql"), "2014-05-24 09时");
  EXPECT_EQ(extract_text_between("合计金额：【123.50】元", "合计金额：【", "】"), "123.50");
  EXPECT_EQ(extract_text_between("合计金额：【12】", "合计金额：【", "】"), "12");
}

// Below 1024 a size is a plain byte count. Above that it shows three significant digits, cut off
// and not rounded. For example, 10239 bytes is 9.999 KB and prints 9.99 KB. 1023 KB would need
// four digits, so it moves up a unit and shows 0.99 MB.
TEST(ByteSize, TextsOfTheWindowsShell) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},
      {999, "999 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.00 KB"},
      {1536, "1.50 KB"},
      {10239, "9.99 KB"},
      {10240, "10.0 KB"},
      {102400, "100 KB"},
      {1023 * 1024, "0.99 MB"},
      {1234567, "1.17 MB"},
      {5 * 1024 * 1024, "5.00 MB"},
      {123456789, "117 MB"},
      {3LL * 1024 * 1024 * 1024, "3.00 GB"},
      {5LL * 1024 * 1024 * 1024 * 1024, "5.00 TB"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_byte_size(c.bytes), c.text) << c.bytes;
}

TEST(TextToNumber, LeadingNumberOrZero) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"", 0},    {"abc", 0},      {"12元", 12},   {" 3.5 ", 3.5}, {"-2", -2},
               {"1e3", 1000}, {"0x10", 0}, {"inf", 0},     {"1|", 1},      {"1.5e", 1.5},
               {"+5", 5},     {".5", 0.5}, {"-", 0},       {".", 0},       {"1.2.3", 1.2},
               {"1e-400", 0}, {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"0e999999999", 0},
               // plain digits, read on a short way up to 15 of them
               {"0", 0},      {"007", 7},  {"4", 4},       {"999999999999999", 999999999999999.0},
               {"9007199254740993", 9007199254740992.0}, {"12345678901234567890", 12345678901234567890.0}};
  // Only a decimal number at the start counts: hex and inf give 0, overflow gives ±HUGE_VAL and
  // underflow gives 0. 9007199254740993 cannot be held in a double and reads as the nearest one,
  // 9007199254740992.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(text_to_number(c.text), c.value) << c.text;
  // EXPECT_DOUBLE_EQ allows a few units of last-place error, so this line checks the fifteen-digit
  // path for an exact result.
  EXPECT_EQ(text_to_number("999999999999999"), 999999999999999.0) << "exactly";
}

TEST(Folders, MakeDirectoryJoinsOnceAndReportsOnlyANewFolder) {
  QTemporaryDir dir;
  // make_directory joins folder and name with one slash whether or not the folder ends in one. It
  // returns true only when it creates the folder.
  EXPECT_TRUE(make_directory(dir.path(), "zd"));
  EXPECT_TRUE(QFileInfo(dir.path() + "/zd").isDir());
  EXPECT_FALSE(make_directory(dir.path() + "/", "zd"));  // exists already
  EXPECT_TRUE(make_directory(dir.path() + "/", "kc"));
  EXPECT_TRUE(QFileInfo(dir.path() + "/kc").isDir());
  EXPECT_TRUE(write_bytes_file(dir.path() + "/kc/a.bin", QByteArray("\x00\x01\xff", 3)));
  EXPECT_TRUE(write_bytes_file(dir.path() + "/kc/a.bin", "x"));  // truncates
  EXPECT_EQ(QFileInfo(dir.path() + "/kc/a.bin").size(), 1);
  // Writing into a folder that does not exist fails instead of creating the folder.
  EXPECT_FALSE(write_bytes_file(dir.path() + "/missing/a.bin", "x"));
}

TEST(Loaders, RunInOrderSkippingAbsentOnes) {
  std::vector<int> calls;
  // The null entries are skipped without stopping the run, and the others run in list order.
  run_loaders({[&] { calls.push_back(1); }, nullptr, [&] { calls.push_back(3); }, nullptr,
               [&] { calls.push_back(5); }, [&] { calls.push_back(6); }});
  EXPECT_EQ(calls, (std::vector<int>{1, 3, 5, 6}));
}

TEST(VersionText, OnlyAShortLineWithADigitAndNoMarkupIsAVersion) {
  for (const char* good : {"2.0", "V3.1.4", "2014-05-24", "1.2 beta"}) EXPECT_TRUE(is_version_text(good)) << good;
  // The bad cases are refused for different reasons: empty, blank at either end, tab, markup, no
  // digit, or text such as a=1;b=2 that has digits but is no version. 64 bytes is the longest line
  // taken.
  for (const char* bad : {"", " 2.0", "2.0 ", "<!DOCTYPE html>", "<html>2.0</html>", "release", "a=1;b=2", "2.0\t"})
    EXPECT_FALSE(is_version_text(bad)) << bad;
  EXPECT_FALSE(is_version_text(QByteArray(65, '1')));
  EXPECT_TRUE(is_version_text(QByteArray(64, '1')));
}
