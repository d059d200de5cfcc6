#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "core/database/db.h"
#include "money.h"

// The totals under the ledger lists (shift, journal, bills), summed from the cells of the rows
// shown: money in exact cents, a cell that reads as no number counting 0. No widgets.

using ListRows = std::vector<QStringList>;

// Income and expense of a list whose rows carry both in two columns (counted from 1).
struct CashTotals {
  std::int64_t rows = 0;
  Money income;
  Money expense;
  Money net() const { return income - expense; }
};
CashTotals cash_totals(const ListRows& rows, int income_column, int expense_column);

// "收入：【…】；    支出：【…】；   合计金额：【…】" of the shift page (income in column 4, expense in 5).
QString shift_totals_text(const CashTotals& totals);
CashTotals shift_totals(const ListRows& rows);

// "收入：【…】； 支出：【…】；  合计：【…】" of the journal page (income in column 3, expense in 4).
QString journal_totals_text(const CashTotals& totals);
CashTotals journal_totals(const ListRows& rows);
// The same over rows held flat, counting columns from 1 as above.
CashTotals journal_totals(const db::TextTable& rows);

// The bills page: head counts in columns 3 to 6, each cut to a whole number after every
// addition (two cells of 1.5 make 2); deposits still held (column 7) and takings (column 11).
struct BillTotals {
  std::int64_t visits = 0, elderly = 0, adults = 0, children = 0;
  Money deposits;
  Money takings;
};
BillTotals bill_totals(const ListRows& rows);
// The same over rows held flat, counting columns from 1 as above.
BillTotals bill_totals(const db::TextTable& rows);
QString bill_totals_text(const BillTotals& totals);
