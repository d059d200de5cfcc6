#pragma once
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "backoffice/stores/ledger_totals.h"
#include "core/database/db.h"

class QTableView;

// The ledger lists of the main window (shift, bills, journal) filled from a query in one go,
// one column per field name. A failed query leaves the list and its totals as they were and
// returns nullopt; the caller reports it.

std::optional<CashTotals> fill_shift_list(db::Connection* conn, const QString& sql, const db::Values& values,
                                          const QStringList& field_names, QTableView* list);
std::optional<CashTotals> fill_journal_list(db::Connection* conn, const QString& sql, const db::Values& values,
                                            const QStringList& field_names, QTableView* list);

// Column 14 reads "详情补打" in every row; bills not settled yet (结算 0 or empty) carry a row
// mark. The rows are held flat with each bill's id in a column not shown (bill_list_id), so the
// detail opens exactly the bill clicked.
struct BillListFill {
  BillTotals totals;
};
std::optional<BillListFill> fill_bill_list(db::Connection* conn, const QString& sql, const db::Values& values,
                                           const QStringList& field_names, QTableView* list);
// The id of the bill in a row (from 1) of a list filled by fill_bill_list.
QString bill_list_id(QTableView* list, int row);

inline const QString kBillDetailLink = QStringLiteral("详情补打");

// The bills of a day range (dates in the stored form) and of one day.
inline const QString kBillRangeQuery = QStringLiteral("select * from 账单 where `id` > 0 and `时间`>=? and `时间`<=? ");
inline const QString kBillDayQuery = QStringLiteral("select * from `账单` where 时间=?");

// What a failed list query tells the user.
inline const QString kListQueryFailed = QStringLiteral("查询失败！");
