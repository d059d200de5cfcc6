/*
 * Tests the ledger helpers that need no database. The total helpers add money columns of the list
 * rows in exact cents, count visitors as whole numbers and format the sums as display texts. The
 * date helpers normalise typed dates and ranges, lay out month grids for the date picker and step
 * years and months with wrap-around. check_journal_amount turns typed amounts into stored amounts
 * or a refusal message.
 */
#include <gtest/gtest.h>

#include "backoffice/stores/journal_entry.h"
#include "backoffice/stores/ledger_dates.h"
#include "backoffice/stores/ledger_totals.h"

namespace {

// A shift list row; income is column 3 and expense column 4, counting from 0, and the other
// columns are fixed.
QStringList shift_row(const QString& income, const QString& expense) {
  return {"20140524090503", "A01", "消费金额", income, expense, "admin", "2014-05-24 09:05:03"};
}

// A bill list row; visits are column 2, elderly column 3, the unreturned deposit column 6 and the
// takings column 10.
QStringList bill_row(const QString& visits, const QString& elderly, const QString& deposit, const QString& takings) {
  return {"s", "A01", visits, elderly, "0", "0", deposit, "0", "0", "0", takings, "admin", "t"};
}

}  // namespace

// Texts that are not numbers add nothing ("abc", "x"), while a number followed by other text still
// adds its leading number ("12元" gives 12.00).
TEST(LedgerTotals, ShiftTotalsAreExactCents) {
  struct Case {
    ListRows rows;
    const char* text;
  };
  ListRows many;
  // 3000 × 0.10 must total exactly 300.00, which only exact cent arithmetic guarantees.
  for (int i = 0; i < 3000; ++i) many.push_back(shift_row("0.10", ""));
  const Case cases[] = {
      {{}, "收入：【0.00】；    支出：【0.00】；   合计金额：【0.00】"},
      // Single precision made this "-0.00", which the hand-over then refused.
      {{shift_row("1.80", ""), shift_row("", "0.36"), shift_row("", "1.44")},
       "收入：【1.80】；    支出：【1.80】；   合计金额：【0.00】"},
      {many, "收入：【300.00】；    支出：【0.00】；   合计金额：【300.00】"},
      {{shift_row("abc", "x"), shift_row("12元", "")}, "收入：【12.00】；    支出：【0.00】；   合计金额：【12.00】"},
      {{shift_row("5", "7.5")}, "收入：【5.00】；    支出：【7.50】；   合计金额：【-2.50】"},
  };
  for (const Case& c : cases) EXPECT_EQ(shift_totals_text(shift_totals(c.rows)), c.text);
}

// Rows with text that is not a number, such as "abc", add nothing: 100.10 − 30.05 = 70.05.
TEST(LedgerTotals, JournalTotalsUseColumnsThreeAndFour) {
  const ListRows rows = {{"1", "交班现金", "100.10", "", "admin", "t"}, {"2", "买菜", "", "30.05", "admin", "t"},
                         {"3", "坏数", "abc", "", "admin", "t"}};
  EXPECT_EQ(journal_totals_text(journal_totals(rows)), "收入：【100.10】； 支出：【30.05】；  合计：【70.05】");
  EXPECT_EQ(journal_totals_text(journal_totals(ListRows{})), "收入：【0.00】； 支出：【0.00】；  合计：【0.00】");
  // The journal page holds its rows flat: the same rows give the same totals.
  db::TextTable flat(6);
  for (const QStringList& row : rows)
    for (const QString& text : row) flat.append(text);
  EXPECT_EQ(journal_totals_text(journal_totals(flat)), "收入：【100.10】； 支出：【30.05】；  合计：【70.05】");
  EXPECT_EQ(journal_totals(flat).rows, 3);
  EXPECT_EQ(journal_totals_text(journal_totals(db::TextTable(6))), "收入：【0.00】； 支出：【0.00】；  合计：【0.00】");
}

// Each count keeps only its whole part, so two rows of 1.5 give 2 and not 3; non-numeric texts
// count as 0.
TEST(LedgerTotals, BillCountsAreCutAfterEachAdditionAndMoneyIsExact) {
  struct Case {
    ListRows rows;
    const char* text;
  };
  ListRows many;
  // 10000 rows give deposits of 10000 × 0.01 = 100.00 and takings of 10000 × 19.99 = 199900.00,
  // with no drift.
  for (int i = 0; i < 10000; ++i) many.push_back(bill_row("1", "0", "0.01", "19.99"));
  const Case cases[] = {
      {{}, "人次：【0】； 老人：【0】；  成人：【0】；  儿童：【0】；  未退押金：【0.00】；  合计金额：【0.00】"},
      {{bill_row("1.5", "1.5", "", ""), bill_row("1.5", "1.5", "", "")},
       "人次：【2】； 老人：【2】；  成人：【0】；  儿童：【0】；  未退押金：【0.00】；  合计金额：【0.00】"},
      {many, "人次：【10000】； 老人：【0】；  成人：【0】；  儿童：【0】；  未退押金：【100.00】；  合计金额：【199900.00】"},
      {{bill_row("x", "", "押金", "-"), bill_row("3", "1", "50", "128.5")},
       "人次：【3】； 老人：【1】；  成人：【0】；  儿童：【0】；  未退押金：【50.00】；  合计金额：【128.50】"},
  };
  for (const Case& c : cases) EXPECT_EQ(bill_totals_text(bill_totals(c.rows)), c.text);
}

// Dates are trimmed, may use slashes and are padded to yyyy-MM-dd; impossible dates, such as
// 1900-2-29 (no leap year), and any extra text are refused.
TEST(LedgerDates, TypedDatesAreNormalisedOrRefused) {
  struct Case {
    const char* typed;
    const char* stored;  // nullptr: no date
  };
  const Case cases[] = {
      {"2014-5-3", "2014-05-03"}, {"2014-05-24", "2014-05-24"}, {" 2014/5/24 ", "2014-05-24"},
      {"2000-2-29", "2000-02-29"}, {"1900-2-29", nullptr},      {"2014-13-01", nullptr},
      {"", nullptr},               {"abc", nullptr},            {"2014-05-24' or '1'='1", nullptr},
  };
  for (const Case& c : cases) {
    const auto got = normalise_date_text(c.typed);
    if (c.stored) EXPECT_EQ(got.value_or("<none>"), c.stored) << c.typed;
    else EXPECT_FALSE(got) << c.typed;
  }
}

// Both ends are normalised before they are compared, so equal days are accepted and only a start
// after the end is refused as reversed.
TEST(LedgerDates, RangeChecks) {
  EXPECT_EQ(check_date_range("2014-5-3", "2014-5-24").start, "2014-05-03");
  EXPECT_EQ(check_date_range("2014-5-3", "2014-5-24").end, "2014-05-24");
  EXPECT_TRUE(check_date_range("2014-05-24", "2014-5-24").ok());
  // As texts "2014-5-3" sorts after "2014-05-24"; as dates it comes first.
  EXPECT_TRUE(check_date_range("2014-5-3", "2014-05-24").ok());
  EXPECT_EQ(check_date_range("2014-05-25", "2014-05-24").error, kRangeReversed);
  EXPECT_EQ(check_date_range("x", "2014-05-24").error, kStartDateInvalid);
  EXPECT_EQ(check_date_range("2014-05-24", "").error, kEndDateInvalid);
}

// Weeks start on Sunday and a 0 marks an empty cell; the number of rows is four to six, depending
// on the weekday of the 1st and the length of the month.
TEST(LedgerDates, CalendarGrids) {
  struct Case {
    int year, month;
    size_t rows;
    CalendarWeek first, last;
  };
  const Case cases[] = {
      // Sunday the 1st, 28 days: exactly four weeks.
      {2015, 2, 4, {1, 2, 3, 4, 5, 6, 7}, {22, 23, 24, 25, 26, 27, 28}},
      // A 31-day month starting on a Saturday needs six rows, so does one starting on a Friday.
      {2014, 3, 6, {0, 0, 0, 0, 0, 0, 1}, {30, 31, 0, 0, 0, 0, 0}},
      {2015, 5, 6, {0, 0, 0, 0, 0, 1, 2}, {31, 0, 0, 0, 0, 0, 0}},
      // 1900 was no leap year, 2000 was.
      {1900, 2, 5, {0, 0, 0, 0, 1, 2, 3}, {25, 26, 27, 28, 0, 0, 0}},
      {2000, 2, 5, {0, 0, 1, 2, 3, 4, 5}, {27, 28, 29, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto weeks = calendar_weeks(c.year, c.month);
    ASSERT_EQ(weeks.size(), c.rows) << c.year << "-" << c.month;
    EXPECT_EQ(weeks.front(), c.first) << c.year << "-" << c.month;
    EXPECT_EQ(weeks.back(), c.last) << c.year << "-" << c.month;
  }
}

// Years wrap between 1900 and 2050 and months between 12 and 1, and a picked day is padded to
// yyyy-MM-dd.
TEST(LedgerDates, CalendarSteppingWraps) {
  EXPECT_EQ(next_calendar_year(2050), 1900);
  EXPECT_EQ(next_calendar_year(2014), 2015);
  EXPECT_EQ(previous_calendar_year(1900), 2050);
  EXPECT_EQ(previous_calendar_year(2014), 2013);
  EXPECT_EQ(next_calendar_month(12), 1);
  EXPECT_EQ(next_calendar_month(5), 6);
  EXPECT_EQ(previous_calendar_month(1), 12);
  EXPECT_EQ(previous_calendar_month(5), 4);
  EXPECT_EQ(picked_date_text(2015, 2, 7), "2015-02-07");
}

// A valid amount is stored with two decimals; a refusal leaves the amount empty and names its
// reason, and a number too large to hold, such as the 20 nines, is refused as not a number.
TEST(JournalAmounts, TypedAmountsAreCheckedBeforeWriting) {
  struct Case {
    const char* typed;
    const char* stored;  // nullptr: refused with `error`
    QString error;
  };
  const Case cases[] = {
      {"12", "12.00", {}},
      {"12.5", "12.50", {}},
      {" 0.10 ", "0.10", {}},
      {".5", "0.50", {}},
      {"0", "0.00", {}},
      {"3.", "3.00", {}},
      {"", nullptr, kJournalAmountMissing},
      {"abc", nullptr, kJournalAmountNotNumber},
      {"12元", nullptr, kJournalAmountNotNumber},
      {"1e3", nullptr, kJournalAmountNotNumber},
      {"1,000", nullptr, kJournalAmountNotNumber},
      {"12'); drop table 日记账; --", nullptr, kJournalAmountNotNumber},
      {"-5", nullptr, kJournalAmountNegative},
      {"12.345", nullptr, kJournalAmountTooPrecise},
      {"99999999999999999999", nullptr, kJournalAmountNotNumber},
  };
  for (const Case& c : cases) {
    const JournalAmount got = check_journal_amount(c.typed);
    if (c.stored) {
      ASSERT_TRUE(got.amount) << c.typed;
      EXPECT_EQ(got.amount->to_text(), c.stored) << c.typed;
    } else {
      EXPECT_FALSE(got.amount) << c.typed;
      EXPECT_EQ(got.error, c.error) << c.typed;
    }
  }
}
