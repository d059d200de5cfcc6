#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "helpers.h"
#include "money.h"

namespace {

// Puts the process under a German locale (decimal comma) and restores the previous one. When the
// system has no such locale, one is compiled into a private folder from the locales package.
class GermanLocale {
 public:
  GermanLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
    if (std::setlocale(LC_ALL, kName)) return;
    if (!folder_.isValid()) return;
    QProcess localedef;
    localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", folder_.filePath(kName)});
    if (!localedef.waitForFinished(60000) || localedef.exitCode() != 0) {
      error_ = localedef.errorString() + " " + localedef.readAllStandardError();
      return;
    }
    ::setenv("LOCPATH", folder_.path().toLocal8Bit().constData(), 1);
    std::setlocale(LC_ALL, kName);
  }
  ~GermanLocale() {
    std::setlocale(LC_ALL, previous_.c_str());
    ::unsetenv("LOCPATH");
  }
  bool active() const { return std::string(std::localeconv()->decimal_point) == ","; }
  QString error() const { return error_; }

 private:
  static constexpr const char* kName = "de_DE.UTF-8";
  std::string previous_;
  QTemporaryDir folder_;
  QString error_;
};

}  // namespace

TEST(NumbersUnderAGermanLocale, ReadWithAPointAsEverywhere) {
  GermanLocale german;
  ASSERT_TRUE(german.active()) << "no de_DE.UTF-8 locale (the locales package is needed): "
                               << german.error().toStdString();
  // The C library now reads a decimal comma, so this test can tell a locale-bound reader.
  ASSERT_EQ(std::strtod("12.5", nullptr), 12.0);

  struct Case {
    const char* text;
    double value;
    std::int64_t cents;
  } cases[] = {{"12.5", 12.5, 1250}, {" -3.10元", -3.1, -310}, {"0.85", 0.85, 85},
               {"1,5", 1, 100},      {"2.5e1", 25, 2500},       {".5", 0.5, 50}};
  for (const Case& c : cases) {
    EXPECT_EQ(text_to_number(c.text), c.value) << c.text;
    EXPECT_EQ(Money::from_text(c.text).cents(), c.cents) << c.text;
  }
  EXPECT_EQ(Money::from_text("12.5").to_text(), "12.50");
  EXPECT_EQ(Money::from_text("12.5").to_plain_text(), "12.5");
}
