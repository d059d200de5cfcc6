/*
 * Sums the cells of the ledger lists into cash and bill totals, and formats them as the lines
 * shown under the lists. Each sum is written once as a template over a cell accessor. The public
 * overloads feed that template either rows of QStringList or a flat db::TextTable, and both count
 * columns from 1.
 */
#include "backoffice/stores/ledger_totals.h"

#include <cmath>

#include "helpers.h"

namespace {

// Columns count from 1. A row too short for the column gives empty text: a row of 3 cells read at
// column 4 gives "".
QString cell(const QStringList& row, int column) { return column <= row.size() ? row[column - 1] : QString(); }

// A count added the way the page always did: the sum cut toward zero after each cell.
std::int64_t add_count(std::int64_t sum, const QString& text) {
  // Worked example with two cells of 1.5: 0 + 1.5 is cut to 1, then 1 + 1.5 = 2.5 is cut to 2. A
  // sum that is not finite keeps the previous count.
  const double next = static_cast<double>(sum) + text_to_number(text);
  if (!std::isfinite(next)) return sum;
  return static_cast<std::int64_t>(std::trunc(next));
}

}  // namespace

namespace {

// cell(row from 0, column from 1) gives the text of a cell.
template <typename Cell>
CashTotals sum_cash(int rows, int income_column, int expense_column, const Cell& cell) {
  CashTotals t;
  for (int r = 0; r < rows; ++r) {
    // Every row counts, including one whose money cells are empty.
    ++t.rows;
    t.income += Money::from_text(cell(r, income_column));
    t.expense += Money::from_text(cell(r, expense_column));
  }
  return t;
}

}  // namespace

CashTotals cash_totals(const ListRows& rows, int income_column, int expense_column) {
  return sum_cash(static_cast<int>(rows.size()), income_column, expense_column,
                  [&](int r, int c) { return cell(rows[static_cast<size_t>(r)], c); });
}

// Shift rows carry income in column 4 and expense in 5; journal rows carry them in 3 and 4.
CashTotals shift_totals(const ListRows& rows) { return cash_totals(rows, 4, 5); }
CashTotals journal_totals(const ListRows& rows) { return cash_totals(rows, 3, 4); }
CashTotals journal_totals(const db::TextTable& rows) {
  // TextTable cells count from 0, hence c - 1.
  return sum_cash(rows.rows(), 3, 4, [&](int r, int c) { return rows.cell(r, c - 1); });
}

QString shift_totals_text(const CashTotals& t) {
  return "收入：【" + t.income.to_text() + "】；    支出：【" + t.expense.to_text() + "】；   合计金额：【" +
         t.net().to_text() + "】";
}

QString journal_totals_text(const CashTotals& t) {
  return "收入：【" + t.income.to_text() + "】； 支出：【" + t.expense.to_text() + "】；  合计：【" + t.net().to_text() +
         "】";
}

namespace {

// cell(row from 0, column from 1) gives the text of a cell.
template <typename Cell>
BillTotals sum_bills(int rows, const Cell& cell) {
  BillTotals t;
  for (int r = 0; r < rows; ++r) {
    // Columns 3 to 6 are head counts, 7 is deposits and 11 is takings; columns 8 to 10 are not
    // summed.
    t.visits = add_count(t.visits, cell(r, 3));
    t.elderly = add_count(t.elderly, cell(r, 4));
    t.adults = add_count(t.adults, cell(r, 5));
    t.children = add_count(t.children, cell(r, 6));
    t.deposits += Money::from_text(cell(r, 7));
    t.takings += Money::from_text(cell(r, 11));
  }
  return t;
}

}  // namespace

BillTotals bill_totals(const ListRows& rows) {
  return sum_bills(static_cast<int>(rows.size()), [&](int r, int c) { return cell(rows[static_cast<size_t>(r)], c); });
}

BillTotals bill_totals(const db::TextTable& rows) {
  return sum_bills(rows.rows(), [&](int r, int c) { return rows.cell(r, c - 1); });
}

QString bill_totals_text(const BillTotals& t) {
  return "人次：【" + QString::number(t.visits) + "】； 老人：【" + QString::number(t.elderly) + "】；  成人：【" +
         QString::number(t.adults) + "】；  儿童：【" + QString::number(t.children) + "】；  未退押金：【" +
         t.deposits.to_text() + "】；  合计金额：【" + t.takings.to_text() + "】";
}
