#include <gtest/gtest.h>

#include <QSet>

#include "gbk.h"
#include "stored_text.h"
#include "test_db.h"
#include "test_helpers.h"

namespace {

// gbk::holds is the program's word for what a gbk column takes: it must agree with the server on
// every character of the Basic Multilingual Plane (the others GBK has none of). iconv's GBK is code
// page 936, which gives the euro sign a byte the server's gbk does not take.
TEST(StoredText, HoldsAgreesWithTheServersGbkOnEveryCharacter) {
  TestDatabase database;
  auto conn = database.connect();
  ASSERT_TRUE(conn->run("create temporary table every_character (c varchar(1) character set utf8mb4 collate utf8mb4_bin)"));
  QList<char32_t> characters;
  for (char32_t c = 0x20; c < 0x10000; ++c)
    if (c < 0xD800 || c > 0xDFFF) characters << c;
  for (qsizetype from = 0; from < characters.size(); from += 4000) {
    QString sql = "insert into every_character values ";
    db::Values values;
    for (qsizetype i = from; i < std::min(from + 4000, characters.size()); ++i) {
      sql += i == from ? "(?)" : ",(?)";
      values.push_back(QString(QChar(static_cast<char16_t>(characters[i]))));
    }
    ASSERT_TRUE(conn->run(sql, values)) << conn->last_error().toStdString();
  }
  const auto kept = conn->query(
      "select hex(convert(c using utf32)) as u from every_character where convert(convert(c using gbk) using utf8mb4)=c");
  ASSERT_TRUE(kept);
  QSet<char32_t> server;
  for (const db::Row& row : kept->rows) server.insert(row["u"].toUInt(nullptr, 16));
  EXPECT_GT(server.size(), 21000);
  QStringList disagree;
  for (const char32_t c : characters)
    if (gbk::holds(QString(QChar(static_cast<char16_t>(c)))) != server.contains(c))
      disagree << QString::number(c, 16) + (server.contains(c) ? " only the server" : " only gbk::holds");
  EXPECT_TRUE(disagree.isEmpty()) << disagree.join(' ').left(400).toStdString();
  EXPECT_FALSE(gbk::holds(QString::fromUtf8("价格€")));
  EXPECT_EQ(unstorable_characters(QString(QChar(0xFEFF)) + "a"), QString(QChar(0xFEFF)));
}

TEST(StoredText, MessagesNameTheBoxAndTheCharactersOrTheLimit) {
  const QString ten_kb(10000, QChar(0x5B57));
  const struct Case {
    TextBox box;
    QString message;
  } cases[] = {
      {{"姓名", QString::fromUtf8("张😀三😀ꙮ"), 50}, QString::fromUtf8("姓名含有不能保存的字符：😀ꙮ")},
      {{"姓名", QString::fromUtf8("☃ﷺ€"), 50}, QString::fromUtf8("姓名含有不能保存的字符：☃ﷺ€")},
      {{"姓名", QString(50, QChar(0x5B57)), 50}, ""},
      {{"姓名", QString(51, QChar(0x5B57)), 50}, "姓名的内容太长，最多50个字符"},
      {{"姓名", ten_kb, 50}, "姓名的内容太长，最多50个字符"},
      // Characters first: shortening a name would not make it storable.
      {{"姓名", ten_kb + QString::fromUtf8("😀"), 50}, QString::fromUtf8("姓名含有不能保存的字符：😀")},
      {{"模板", QString(3, QChar(0x5B57)), 0, 5}, "模板的内容太长，最多5个字节（一个汉字算两个）"},
      {{"模板", "abcde", 0, 5}, ""},
      {{"卡号", "", 50}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(text_refusal(c.box), c.message) << c.box.text.left(10).toStdString();
  // Many different characters are named up to ten.
  QString many;
  for (char32_t c = 0x1F600; c < 0x1F620; ++c) many += QString::fromUcs4(&c, 1);
  const QString named = unstorable_characters(many);
  EXPECT_TRUE(named.endsWith(QString::fromUtf8("…")));
  EXPECT_EQ(named.size(), 10 * 2 + 1);
  EXPECT_EQ(text_refusal({{"卡号", "8800", 50}, {"姓名", QString::fromUtf8("😀"), 50}, {"手机", QString(60, '1'), 50}}),
            QString::fromUtf8("姓名含有不能保存的字符：😀"));
  EXPECT_EQ(search_refusal("查询的卡号", "8800"), "");
  EXPECT_EQ(search_refusal("查询的卡号", QString::fromUtf8("88😀")),
            QString::fromUtf8("查询的卡号含有数据库中不可能有的字符：😀，查不到任何记录"));
}

}  // namespace
