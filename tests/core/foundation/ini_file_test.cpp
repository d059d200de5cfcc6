/*
 * Tests reading and writing ini files held as GBK. Chinese section and key names survive a round
 * trip, and section names match without regard to case. A missing key, section or file gives the
 * default. A write replaces a key in place and leaves comments, blank lines and the file's LF or
 * CRLF line ends untouched.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "gbk.h"
#include "ini_file.h"

namespace {
// A file that cannot be opened reads as an empty array, which no expected encoding equals.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // A failing ASSERT returns only from this helper; the calling test goes on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
}  // namespace

TEST(IniFile, ChineseSectionsAndKeysRoundTripAsGbk) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Configuration.ex");
  ASSERT_TRUE(write_ini_value("收银员甲", "帐户", "收银员甲", file));
  ASSERT_TRUE(write_ini_value("收银员甲", "密码", "運8'\\", file));
  ASSERT_TRUE(write_ini_value("Boss", "记忆", "真", file));
  EXPECT_EQ(readAll(file), gbk::encode("[收银员甲]\r\n帐户=收银员甲\r\n密码=運8'\\\r\n[Boss]\r\n记忆=真\r\n"));
  EXPECT_EQ(read_ini_value("收银员甲", "密码", file), "運8'\\");
  EXPECT_EQ(read_ini_value("boss", "记忆", file), "真");  // section without regard to case
  EXPECT_EQ(read_ini_value("BOSS", "记忆", "x", file), "真");
  EXPECT_EQ(read_ini_value("Boss", "密码", "默认", file), "默认");
  EXPECT_EQ(read_ini_value("没有", "密码", "默认", file), "默认");
  EXPECT_EQ(read_ini_value("Boss", "记忆", "默认", dir.filePath("missing.ini")), "默认");
}

TEST(IniFile, WriteReplacesInPlaceAndKeepsOtherLines) {
  QTemporaryDir dir;
  const QString file = dir.filePath("update.ini");
  writeAll(file, gbk::encode("; 更新设置\r\n[下载]\r\nFileName = a.zip\r\n版本=1.0\r\n\r\n[抽奖]\r\n次数=3\r\n"));
  ASSERT_TRUE(write_ini_value("下载", "filename", "b.zip", file));
  ASSERT_TRUE(write_ini_value("下载", "标题", "新版", file));
  ASSERT_TRUE(write_ini_value("抽奖", "次数", "4", file));
  // The replaced key takes the case it was written with. A new key goes after its section's last
  // key line, before the blank line that separates sections.
  EXPECT_EQ(readAll(file),
            gbk::encode("; 更新设置\r\n[下载]\r\nfilename=b.zip\r\n版本=1.0\r\n标题=新版\r\n\r\n[抽奖]\r\n次数=4\r\n"));
  EXPECT_EQ(read_ini_value("下载", "FILENAME", file), "b.zip");
}

TEST(IniFile, SectionNamesInFileOrderAndQuotedValues) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Configuration.ex");
  writeAll(file, gbk::encode("[张三]\n帐户=张三\n[admin]\n密码=\"a b \"\n[李四]\n[ADMIN]\nx=1\n"));
  // [ADMIN] matches admin without regard to case, so it is not listed a second time.
  EXPECT_EQ(read_ini_section_names(file), QStringList({"张三", "admin", "李四"}));
  EXPECT_EQ(read_ini_value("admin", "密码", file), "a b ");
  EXPECT_TRUE(read_ini_section_names(dir.filePath("none")).isEmpty());
  // A file with LF line ends keeps them.
  ASSERT_TRUE(write_ini_value("李四", "帐户", "李四", file));
  EXPECT_EQ(readAll(file), gbk::encode("[张三]\n帐户=张三\n[admin]\n密码=\"a b \"\n[李四]\n帐户=李四\n[ADMIN]\nx=1\n"));
}
