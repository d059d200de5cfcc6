#pragma once
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "backoffice/stores/bill_reads.h"
#include "backoffice/stores/ledger_totals.h"
#include "core/database/db.h"

class QTableView;

// The ledger lists of the main window (shift, bills, journal) filled in one go with the rows a
// store read, one column per field name. A failed read (nullopt) leaves the list and its totals
// as they were and returns nullopt; the caller reports it.

std::optional<CashTotals> fill_shift_list(std::optional<std::vector<QStringList>> rows, QTableView* list);
std::optional<CashTotals> fill_journal_list(std::optional<db::TextTable> rows, QTableView* list);

// Column 14 reads "详情补打" in every row; bills not settled yet (结算 0 or empty) carry a row
// mark. The rows are held flat with each bill's id in a column not shown (bill_list_id), so the
// detail opens exactly the bill clicked.
struct BillListFill {
  BillTotals totals;
};
// The columns to read for a bills list of these field names.
QStringList bill_list_columns(const QStringList& field_names);
// Rows read in bill_list_columns.
std::optional<BillListFill> fill_bill_list(std::optional<db::TextTable> rows, QTableView* list);
// The id of the bill in a row (from 1) of a list filled by fill_bill_list.
QString bill_list_id(QTableView* list, int row);

inline const QString kBillDetailLink = QStringLiteral("详情补打");

// What a failed list query tells the user.
inline const QString kListQueryFailed = QStringLiteral("查询失败！");
