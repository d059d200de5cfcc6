#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "gbk.h"
#include "pinyin.h"

TEST(PinyinInitials, NamesGiveTheInitialsOfTheirCustomaryReadings) {
  struct Case {
    const char* name;
    const char* initials;
  } cases[] = {
      {"雪碧", "XB"},
      {"鸡翅", "JC"},
      {"中华", "ZH"},
      {"可乐", "KL"},
      {"青岛啤酒", "QDPJ"},
      {"肥牛", "FN"},
      {"王老吉", "WLJ"},
      {"山楂汁", "SZZ"},  // zh, sh and ch give their first letter
      {"吃茶", "CC"},
      {"", ""},
      // a reading that begins with a vowel keeps the character
      {"爱心", "爱X"},
      {"二锅头", "二GT"},
      {"鹅肠", "鹅C"},
      {"藕片", "藕P"},
      {"阿", "阿"},
      // several readings: the customary one, not the first in dictionary order
      {"长城干红", "ZCGH"},  // zhǎng
      {"重庆火锅", "ZQHG"},  // zhòng
      {"银行", "YX"},        // xíng
      {"人民币", "RMB"},     // bì, listed after yìn in the dictionary
      {"还魂草", "HHC"},     // hái
      // ASCII: letters upper-cased, everything else as it is
      {"Coca雪碧", "COCAXB"},
      {"7喜", "7X"},
      {"500ml矿泉水", "500MLKQS"},
      {"Red Bull 红牛", "RED BULL HN"},
      {"a%_'\\b", "A%_'\\B"},
      // characters without a reading stay as they are
      {"Ａ餐", "ＡC"},      // full-width letters are not ASCII
      {"ａ餐", "ａC"},
      {"（大）份①", "（D）F①"},
      {"我們", "W們"},      // GBK hanzi beyond GB2312
      {"啰嗦", "啰S"},
      {"可乐🥤", "KL🥤"},   // beyond GBK, outside the BMP
      {"é", "é"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(get_pinyin_initials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials)) << c.name;
}

// Every hanzi of GB2312 is found through the shared GBK codec, with the measured split of
// readings with and without an initial.
TEST(PinyinInitials, CoversEveryGb2312Hanzi) {
  int hanzi = 0;
  int with_initial = 0;
  for (int lead = 0xB0; lead <= 0xF7; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      QByteArray code;
      code.append(static_cast<char>(lead)).append(static_cast<char>(trail));
      if (!gbk::is_valid(code)) continue;
      const QString character = gbk::decode(code);
      ASSERT_EQ(character.size(), 1) << lead << " " << trail;
      if (character[0].unicode() < 0x4E00 || character[0].unicode() > 0x9FFF) continue;
      ++hanzi;
      const char letter = pinyin_initial(character[0]);
      if (letter == 0) {
        EXPECT_EQ(get_pinyin_initials(character), character);
        continue;
      }
      ++with_initial;
      EXPECT_TRUE(letter >= 'A' && letter <= 'Z');
      EXPECT_EQ(get_pinyin_initials(character), QString(QLatin1Char(letter)));
    }
  }
  EXPECT_EQ(hanzi, 6763);
  EXPECT_EQ(with_initial, 6763 - 133);
}

// The committed table is what the script makes from the installed Unihan files.
TEST(PinyinInitials, GeneratorReproducesTheCommittedTable) {
  const QString unihan = "/usr/share/unicode";
  const QString python = QStandardPaths::findExecutable("python3");
  if (!QFileInfo::exists(unihan + "/Unihan_Readings.txt.bz2") || python.isEmpty())
    GTEST_SKIP() << "needs python3 and the unicode-data package (apt-get install unicode-data)";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString made = dir.filePath("pinyin_table.inc");
  QProcess script;
  script.start(python, {BUFFETPOS_SOURCE_DIR "/scripts/make_pinyin_table.py", "--unihan", unihan, made});
  ASSERT_TRUE(script.waitForFinished(60000));
  ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
  QFile generated(made);
  QFile committed(BUFFETPOS_SOURCE_DIR "/core/shared/pinyin_table.inc");
  ASSERT_TRUE(generated.open(QIODevice::ReadOnly));
  ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
  EXPECT_TRUE(generated.readAll() == committed.readAll());
}
