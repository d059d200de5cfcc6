/*
 * Tests Money, an amount held as whole cents. Parsing text rounds half away from zero on the exact
 * decimal and saturates at ±kMaxCents. Printing has two forms: two decimals, and up to 13
 * significant digits like %.13g, which are checked against snprintf on random amounts. The rest
 * cover saturating arithmetic, multiplying by an exact Rate, rounding to yuan or jiao, and
 * typed_amount, which accepts only plain non-negative amounts from an input box.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>

#include "money.h"

// Failures show amounts as their two-decimal text.
void PrintTo(Money m, std::ostream* out) { *out << m.to_text().toStdString(); }

namespace {
// Short helpers that build amounts from cents or from UTF-8 text.
Money cents(std::int64_t c) { return Money::from_cents(c); }
Money text(const char* t) { return Money::from_text(QString::fromUtf8(t)); }
}  // namespace

// from_text reads the leading number and gives 0 for text without one. Digits beyond cents round
// on the exact decimal, not a double: 12.345 is 1234.5 cents and becomes 1235. Anything past the
// limit, huge exponents included, becomes ±kMaxCents.
TEST(Money, ReadsStoredAndTypedTextsExactly) {
  struct Case {
    const char* text;
    std::int64_t cents;
  } cases[] = {
      {"12.50", 1250}, {"12.5", 1250}, {"12", 1200}, {"-3.10", -310}, {"", 0}, {"abc", 0}, {"12元", 1200},
      {"  7.05 ", 705}, {"+8", 800}, {"-0", 0}, {".5", 50}, {"5.", 500}, {"-.05", -5}, {"0.1", 10},
      {"1e3", 100000}, {"1.5E-1", 15}, {"2e", 200}, {"2e+", 200}, {"1.2.3", 120}, {"0x10", 0}, {"inf", 0},
      {"1,5", 100},  // a comma is no decimal point, whatever the locale
      // Beyond cents: the exact decimal rounded half away from zero.
      {"12.345", 1235}, {"12.3449999", 1234}, {"-12.345", -1235}, {"0.005", 1}, {"0.0049", 0}, {"5e-3", 1},
      {"-5e-3", -1}, {"5e-4", 0}, {"0.285", 29},  // 0.285 is 0.28499... as a double
      {"1e100000000", Money::kMaxCents}, {"-99999999999999999999", -Money::kMaxCents}, {"1e-100000000", 0},
      {"92233720368547758.07", Money::kMaxCents}, {"92233720368547758.08", Money::kMaxCents},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.text).cents(), c.cents) << c.text;
}

TEST(Money, PrintsTwoDecimalsAndPlainNumbers) {
  struct Case {
    std::int64_t cents;
    const char* two_decimals;
    const char* plain;
  } cases[] = {
      {0, "0.00", "0"},
      {1250, "12.50", "12.5"},
      {2800, "28.00", "28"},
      {7700, "77.00", "77"},
      {5, "0.05", "0.05"},
      {-50, "-0.50", "-0.5"},
      {-310, "-3.10", "-3.1"},
      {-1, "-0.01", "-0.01"},
      {100000, "1000.00", "1000"},
      {123456789012345, "1234567890123.45", "1234567890123"},   // 13 significant digits
      {123456789012355, "1234567890123.55", "1234567890124"},   // rounded half away from zero
      {12345678901234, "123456789012.34", "123456789012.3"},
      {99999999999999, "999999999999.99", "1000000000000"},     // the carry adds a digit
      {999999999999999, "9999999999999.99", "1e+13"},
      {100000000000000, "1000000000000.00", "1000000000000"},
      {1000000000000000, "10000000000000.00", "1e+13"},
      {-1234567890123456, "-12345678901234.56", "-1.234567890123e+13"},
      {Money::kMaxCents, "92233720368547758.07", "9.223372036855e+16"},
      {-Money::kMaxCents, "-92233720368547758.07", "-9.223372036855e+16"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cents(c.cents).to_text(), c.two_decimals) << c.cents;
    EXPECT_EQ(cents(c.cents).to_plain_text(), c.plain) << c.cents;
    // The two-decimal text always parses back to the same amount.
    EXPECT_EQ(Money::from_text(cents(c.cents).to_text()), cents(c.cents)) << c.cents;
  }
}

// Where a double holds the amount closely enough, the C library's forms are the reference.
TEST(Money, PrintedFormsAgreeWithTheCLibraryOverManyAmounts) {
  // The fixed seed makes failures repeat. Amounts have 1 to 13 digits of cents, small enough that
  // dividing a double by 100 stays close for %.13g and %.2f, and the sign alternates.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + i % 13;
    std::int64_t bound = 1;
    for (int d = 0; d < digits; ++d) bound *= 10;
    const std::int64_t c = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(bound)) * (i % 2 ? -1 : 1);
    ASSERT_EQ(Money::from_text(cents(c).to_plain_text()), cents(c)) << c;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.13g", static_cast<double>(c) / 100);
    ASSERT_EQ(cents(c).to_plain_text(), expected) << c;
    std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(c) / 100);
    ASSERT_EQ(cents(c).to_text(), expected) << c;
  }
}

TEST(Money, ArithmeticAndComparison) {
  // A bill: 2 adults at 58, a child at 28, tableware 2 a head, deposit 20 a head, goods, hot pot.
  const Money persons = text("58").times(2) + text("28").times(1);
  EXPECT_EQ(persons.to_plain_text(), "144");
  const Money total = persons + text("20").times(3) + text("12.50") + text("2").times(3) + text("30.00");
  EXPECT_EQ(total.to_text(), "252.50");
  // Ten lines of 0.10 are exactly 1.00, where doubles give 0.9999999999999999.
  Money sum;
  for (int i = 0; i < 10; ++i) sum += text("0.1");
  // kYuan is one yuan, 1.00.
  EXPECT_EQ(sum, kYuan);
  EXPECT_EQ((text("50.00") - text("49.5")).to_plain_text(), "0.5");
  EXPECT_EQ((text("48.9") - text("50.00")).to_plain_text(), "-1.1");
  EXPECT_EQ(-text("3.10"), text("-3.1"));
  EXPECT_LT(text("-0.01"), Money());
  EXPECT_GT(text("12.5"), text("12.49"));
  // kJiao is 0.10. Adding or subtracting past the limit stops at ±kMaxCents.
  EXPECT_EQ(cents(Money::kMaxCents) + kJiao, cents(Money::kMaxCents));  // saturates, never wraps
  EXPECT_EQ(cents(-Money::kMaxCents) - kJiao, cents(-Money::kMaxCents));
  // INT64_MIN has no positive counterpart, so it is clamped to -kMaxCents and the range stays
  // symmetric.
  EXPECT_EQ(cents(INT64_MIN), cents(-Money::kMaxCents));
  EXPECT_EQ(text("1e16").times(1000), cents(Money::kMaxCents));
  EXPECT_EQ(text("3").times(-2).to_text(), "-6.00");
}

// Rate::from_text keeps the decimal as numerator over a power of ten, and times rounds the exact
// product half away from zero. For example 0.10 × 0.85 is 8.5 cents, which gives 0.09. Text that
// is not a number gives a zero rate. So do places beyond eighteen.
TEST(Money, RatesAreExactAndRoundHalfAwayFromZero) {
  struct Case {
    const char* amount;
    const char* rate;
    const char* result;
  } cases[] = {
      {"138.00", "0.9", "124.20"},   {"100", "0.95", "95.00"},    {"0.10", "0.85", "0.09"},  // 8.5 half up
      {"0.30", "0.85", "0.26"},      {"-0.10", "0.85", "-0.09"},  {"33.33", "0.5", "16.67"},
      {"-33.33", "0.5", "-16.67"},   {"12.80", "1.5", "19.20"},   {"9.99", "3", "29.97"},
      {"10", "abc", "0.00"},         {"10", "", "0.00"},          {"1.01", "0.333", "0.34"},
      {"19.99", "0.7", "13.99"},     {"10", "1e-1", "1.00"},      {"10", "-0.5", "-5.00"},
      {"1", "0.0000000000000000015", "0.00"},  // beyond eighteen places
  };
  for (const Case& c : cases)
    EXPECT_EQ(text(c.amount).times(Rate::from_text(c.rate)).to_text(), c.result) << c.amount << " × " << c.rate;
  EXPECT_EQ(Rate::from_text("0.85").numerator, 85);
  EXPECT_EQ(Rate::from_text("0.85").denominator, 100);
  // The denominator is the smallest power of ten that covers the places written, so 0.9 gives 10,
  // not 100.
  EXPECT_EQ(Rate::from_text("0." + QString::number(9)).denominator, 10);
  const Rate zero_denominator{1, 0};
  // A zero denominator gives zero money instead of dividing by zero.
  EXPECT_EQ(kYuan.times(zero_denominator), Money());
}

// rounded_to goes to the nearest multiple of the step, with halves away from zero. floored_to goes
// toward minus infinity, and whole_yuan cuts toward zero. -0.05 shows all three apart: it rounds
// to 0.00, floors to -1.00 and has 0 whole yuan.
TEST(Money, RoundingToYuanAndJiao) {
  struct Case {
    const char* amount;
    const char* to_yuan;
    const char* floor_yuan;
    const char* to_jiao;
    std::int64_t whole_yuan;
  } cases[] = {
      {"124.20", "124.00", "124.00", "124.20", 124}, {"12.5", "13.00", "12.00", "12.50", 12},
      {"-12.5", "-13.00", "-13.00", "-12.50", -12},  {"12.49", "12.00", "12.00", "12.50", 12},
      {"38.90", "39.00", "38.00", "38.90", 38},      {"99.99", "100.00", "99.00", "100.00", 99},
      {"99.50", "100.00", "99.00", "99.50", 99},     {"0.05", "0.00", "0.00", "0.10", 0},
      {"-0.05", "0.00", "-1.00", "-0.10", 0},        {"-0.50", "-1.00", "-1.00", "-0.50", 0},
      {"-1.1", "-1.00", "-2.00", "-1.10", -1},       {"7", "7.00", "7.00", "7.00", 7},
  };
  for (const Case& c : cases) {
    const Money m = text(c.amount);
    EXPECT_EQ(m.rounded_to(kYuan).to_text(), c.to_yuan) << c.amount;
    EXPECT_EQ(m.floored_to(kYuan).to_text(), c.floor_yuan) << c.amount;
    EXPECT_EQ(m.rounded_to(kJiao).to_text(), c.to_jiao) << c.amount;
    EXPECT_EQ(m.whole_yuan(), c.whole_yuan) << c.amount;
  }
  // A zero step leaves the amount as it is.
  EXPECT_EQ(text("12.34").rounded_to(Money()), text("12.34"));
  // The top amount ends in .07, which rounds down to whole yuan, so the result stays within range.
  EXPECT_EQ(cents(Money::kMaxCents).rounded_to(kYuan), cents(Money::kMaxCents - 7));
}

// typed_amount accepts only plain digits with at most one point and two decimals, and at most 12
// digits before the point. Sign, blanks, exponent, comma, full-width digits and letters are all
// refused. amount_refusal builds the message shown for the named box.
TEST(Money, AMoneyBoxTakesOnlyANonNegativeAmountWithAtMostTwoDecimals) {
  const struct {
    const char* typed;
    const char* amount;
  } taken[] = {{"0", "0.00"},     {"12", "12.00"},   {"12.5", "12.50"}, {"0.50", "0.50"},
               {".5", "0.50"},    {"12.", "12.00"}, {"007", "7.00"},   {"999999999999.99", "999999999999.99"}};
  for (const auto& c : taken) {
    const std::optional<Money> m = typed_amount(c.typed);
    ASSERT_TRUE(m) << c.typed;
    EXPECT_EQ(m->to_text(), c.amount) << c.typed;
  }
  for (const char* refused : {"", ".", "abc", "12元", "5O", "-1", "+1", "-0", "1.234", "1e3", " 5", "5 ", "1,5",
                              "0x10", "１２", "1000000000000", "12'; drop table 账单; --"})
    EXPECT_FALSE(typed_amount(refused)) << refused;
  EXPECT_EQ(amount_refusal("押金"), "押金请填写不小于0的金额，最多两位小数");
}
