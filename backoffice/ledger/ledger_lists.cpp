#include "ledger_lists.h"

#include <QItemSelectionModel>
#include <QTableView>

#include "helpers.h"
#include "kit/list_view.h"

namespace {

std::optional<ListRows> read_rows(db::Connection* conn, const QString& sql, const db::Values& values,
                                  const QStringList& columns) {
  if (!conn) return std::nullopt;
  return conn->query_texts(sql, values, columns);
}

std::optional<CashTotals> fill_cash_list(db::Connection* conn, const QString& sql, const db::Values& values,
                                         const QStringList& field_names, QTableView* list,
                                         CashTotals (*totals)(const ListRows&)) {
  auto rows = read_rows(conn, sql, values, field_names);
  if (!rows) return std::nullopt;
  const CashTotals sums = totals(*rows);
  list_set_rows(list, std::move(*rows));
  return sums;
}

}  // namespace

std::optional<CashTotals> fill_shift_list(db::Connection* conn, const QString& sql, const db::Values& values,
                                          const QStringList& field_names, QTableView* list) {
  return fill_cash_list(conn, sql, values, field_names, list, shift_totals);
}

std::optional<CashTotals> fill_journal_list(db::Connection* conn, const QString& sql, const db::Values& values,
                                            const QStringList& field_names, QTableView* list) {
  return fill_cash_list(conn, sql, values, field_names, list, journal_totals);
}

namespace {

// Unsettled bills are the list's selected rows, as the page's hint says; the cashier's clicks open
// a bill's detail and leave the marks as they are.
void mark_unsettled_bills(QTableView* list, const std::vector<int>& rows) {
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  QItemSelection marks;
  const int last_column = list->model()->columnCount() - 1;
  for (int row : rows) marks.select(list->model()->index(row - 1, 0), list->model()->index(row - 1, last_column));
  list->selectionModel()->select(marks, QItemSelectionModel::ClearAndSelect);
}

}  // namespace

std::optional<BillListFill> fill_bill_list(db::Connection* conn, const QString& sql, const db::Values& values,
                                           const QStringList& field_names, QTableView* list) {
  const QStringList shown = field_names.mid(0, 13);
  auto rows = read_rows(conn, sql, values, QStringList(shown) << "结算" << "id");
  if (!rows) return std::nullopt;
  BillListFill fill;
  fill.ids.reserve(rows->size());
  std::vector<int> unsettled;
  for (size_t r = 0; r < rows->size(); ++r) {
    QStringList& row = (*rows)[r];
    fill.ids.push_back(row.takeLast());
    if (static_cast<long long>(text_to_number(row.takeLast())) == 0) unsettled.push_back(static_cast<int>(r) + 1);
    while (row.size() < 13) row << QString();
    row << kBillDetailLink;
  }
  fill.totals = bill_totals(*rows);
  list_set_rows(list, std::move(*rows));
  mark_unsettled_bills(list, unsettled);
  return fill;
}
