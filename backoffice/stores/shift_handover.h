#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "backoffice/stores/ledger_totals.h"
#include "core/database/db.h"

// The shift hand-over: the operator's open 交班 rows are marked handed over and their net is
// booked as one income of the cash journal, in one transaction. It books only what the page
// showed: when another terminal added or handed over rows since, nothing is changed. No widgets.

enum class HandoverStatus {
  Done,         // rows closed and the journal entry written
  Negative,     // the net shown is below zero
  NothingOpen,  // the list shown was empty
  Changed,      // the open rows are no longer those shown; nothing changed
  Failed,       // the server refused a statement or the connection died first; nothing changed
  Unknown,      // the COMMIT went unanswered and reading it back failed: perhaps handed over
};

struct HandoverResult {
  HandoverStatus status = HandoverStatus::Failed;
  Money booked;   // the journal income written (Done), or perhaps written (Unknown)
  QString error;  // why (Failed, Unknown): the server's words
  // What the operator is told.
  QString message() const;
};

inline const QString kHandoverDone = QStringLiteral("交班成功！账目会填写到日记账栏目里");
inline const QString kHandoverNegative = QStringLiteral("交班失败！现在是负数不可以交班.");
inline const QString kHandoverNothingOpen = QStringLiteral("交班失败！没有可交班的项目,施主请回把！");
inline const QString kHandoverChanged = QStringLiteral("交班失败！交班项目已有变动，列表已刷新，请核对后再交班。");
inline const QString kHandoverFailed = QStringLiteral("交班失败！");
// Before why the list of open rows could not be read.
inline const QString kHandoverListUnread = QStringLiteral("没有读到交班列表：");

// The operator's rows not handed over yet (the page's list).
inline const QString kOpenShiftQuery = QStringLiteral(
    "select 流水,桌号,消费类型,收入,支出,操作员,详细时间 from `交班` where 交班状态='0' AND `操作员`=?");
// Those rows in the named columns (of the query's); nullopt when the read failed.
std::optional<std::vector<QStringList>> read_open_shift(db::Connection& conn, const QString& operator_name,
                                                        const QStringList& columns);

// Hands over the shift of `operator_name` whose open rows the page showed as `shown`.
HandoverResult hand_over_shift(db::Connection& conn, const QString& operator_name, const CashTotals& shown,
                               const QDateTime& now);
