#include "backoffice/ledger/ledger_lists.h"

#include <QTableView>

#include "core/kit/list_view.h"
#include "helpers.h"

std::optional<CashTotals> fill_shift_list(std::optional<std::vector<QStringList>> rows, QTableView* list) {
  if (!rows) return std::nullopt;
  const CashTotals sums = shift_totals(*rows);
  list_set_rows(list, std::move(*rows));
  return sums;
}

std::optional<CashTotals> fill_journal_list(std::optional<db::TextTable> rows, QTableView* list) {
  // Years of entries make long lists: the rows are held flat, as the bills list holds its rows.
  if (!rows) return std::nullopt;
  const CashTotals sums = journal_totals(*rows);
  list_set_table(list, std::move(*rows));
  return sums;
}

namespace {
constexpr int kBillShownColumns = 13;
constexpr int kBillSettledColumn = 14;  // under the link column, read for the row marks
constexpr int kBillIdColumn = 15;       // not shown

// Unsettled bills are shown as the list's selected rows, as the page's hint says; the cashier's
// clicks open a bill's detail and leave the marks as they are.
void mark_unsettled_bills(QTableView* list, const std::vector<int>& rows) {
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_show_rows_selected(list, rows);
}

}  // namespace

QStringList bill_list_columns(const QStringList& field_names) {
  QStringList columns = field_names.mid(0, kBillShownColumns);
  // A shorter list of names still keeps the settled flag and the id in their columns; the
  // columns it lacks stay empty (and out of the totals).
  while (columns.size() < kBillShownColumns) columns << QString();
  columns << "结算" << "id";
  return columns;
}

std::optional<BillListFill> fill_bill_list(std::optional<db::TextTable> rows, QTableView* list) {
  if (!rows) return std::nullopt;
  BillListFill fill;
  fill.totals = bill_totals(*rows);
  std::vector<int> unsettled;
  for (int r = 0; r < rows->rows(); ++r)
    if (static_cast<long long>(text_to_number(rows->cell(r, kBillSettledColumn - 1))) == 0) unsettled.push_back(r + 1);
  TextRowsModel* model = list_model(list);
  model->set_table(std::move(*rows));
  model->set_column_text(kBillSettledColumn, kBillDetailLink);
  mark_unsettled_bills(list, unsettled);
  return fill;
}

QString bill_list_id(QTableView* list, int row) { return list_cell(list, row, kBillIdColumn); }
