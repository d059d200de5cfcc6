/*
 * Sums the rows of the ledger lists and builds their totals lines. For the shift and journal
 * lists, the cash columns are summed as Money; for the bills list, the head counts are summed
 * along with deposits and takings. Columns count from 1, and a row shorter than a column reads as
 * empty text.
 */
#include "ledger_totals.h"

#include <cmath>

#include "helpers.h"

namespace {

// column must be at least 1; past the end of the row it gives an empty string.
QString cell(const QStringList& row, int column) { return column <= row.size() ? row[column - 1] : QString(); }

// A count added the way the page always did: the sum cut toward zero after each cell.
std::int64_t add_count(std::int64_t sum, const QString& text) {
  // Example: a sum of 3 plus "2.7" gives 5, and another "2.7" gives 7, where the exact sum 8.4
  // would cut to 8.
  const double next = static_cast<double>(sum) + text_to_number(text);
  // A step that is not finite leaves the sum unchanged.
  if (!std::isfinite(next)) return sum;
  return static_cast<std::int64_t>(std::trunc(next));
}

}  // namespace

CashTotals cash_totals(const ListRows& rows, int income_column, int expense_column) {
  CashTotals t;
  for (const QStringList& row : rows) {
    ++t.rows;
    t.income += Money::from_text(cell(row, income_column));
    t.expense += Money::from_text(cell(row, expense_column));
  }
  return t;
}

// Shift rows keep income and expense in columns 4 and 5; journal rows keep them in columns 3 and
// 4.
CashTotals shift_totals(const ListRows& rows) { return cash_totals(rows, 4, 5); }
CashTotals journal_totals(const ListRows& rows) { return cash_totals(rows, 3, 4); }

QString shift_totals_text(const CashTotals& t) {
  return "收入：【" + t.income.to_text() + "】；    支出：【" + t.expense.to_text() + "】；   合计金额：【" +
         t.net().to_text() + "】";
}

QString journal_totals_text(const CashTotals& t) {
  return "收入：【" + t.income.to_text() + "】； 支出：【" + t.expense.to_text() + "】；  合计：【" + t.net().to_text() +
         "】";
}

BillTotals bill_totals(const ListRows& rows) {
  BillTotals t;
  for (const QStringList& row : rows) {
    // In a bills row, columns 3 to 6 are head counts, column 7 is the deposit and column 11 is the
    // total taken.
    t.visits = add_count(t.visits, cell(row, 3));
    t.elderly = add_count(t.elderly, cell(row, 4));
    t.adults = add_count(t.adults, cell(row, 5));
    t.children = add_count(t.children, cell(row, 6));
    t.deposits += Money::from_text(cell(row, 7));
    t.takings += Money::from_text(cell(row, 11));
  }
  return t;
}

QString bill_totals_text(const BillTotals& t) {
  return "人次：【" + QString::number(t.visits) + "】； 老人：【" + QString::number(t.elderly) + "】；  成人：【" +
         QString::number(t.adults) + "】；  儿童：【" + QString::number(t.children) + "】；  未退押金：【" +
         t.deposits.to_text() + "】；  合计金额：【" + t.takings.to_text() + "】";
}
