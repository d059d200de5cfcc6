#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include "core/shell/program_entry.h"

namespace {

// Chinese and Latin letters come from the one Chinese font, at the size the session gives.
TEST(ProgramEntry, WindowsDrawInTheChineseFont) {
  const QFont before = QApplication::font();
  use_chinese_font();
  const QFont after = QApplication::font();
  EXPECT_EQ(QFontInfo(after).family(), kChineseFontFamily) << "fonts-wqy-microhei is missing";
  EXPECT_EQ(after.pointSizeF(), before.pointSizeF());
  const QFontMetrics metrics(after);
  for (const char16_t letter : {u'登', u'录', u'A', u'5'}) EXPECT_TRUE(metrics.inFont(QChar(letter))) << int(letter);
  QApplication::setFont(before);
}

}  // namespace
