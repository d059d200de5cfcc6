/*
 * Closes an operator's open shift rows and books their net cash in the journal, in one
 * transaction, but only if the locked rows still match the totals the window showed.
 * hand_over_shift runs the attempt through db::retry_conflicts. When the commit's answer is lost,
 * it decides the outcome by checking for the journal row recorded during the attempt. message
 * turns each status into the text shown to the user.
 */
#include "backoffice/stores/shift_handover.h"

#include "core/state/unknown_outcome.h"
#include "helpers.h"
#include "core/state/failure_text.h"

QString HandoverResult::message() const {
  switch (status) {
    case HandoverStatus::Done: return kHandoverDone;
    case HandoverStatus::Negative: return kHandoverNegative;
    case HandoverStatus::NothingOpen: return kHandoverNothingOpen;
    case HandoverStatus::Changed: return kHandoverChanged;
    case HandoverStatus::Failed: return with_reason(kHandoverFailed, error);
    case HandoverStatus::Unknown:
      return unknown_outcome_message("交班", "交班页面和日记账页面查看本次交班，", error);
  }
  // Reached only for a status value outside the listed cases.
  return with_reason(kHandoverFailed, error);
}

namespace {

HandoverResult hand_over_shift_once(db::Connection& conn, const QString& operator_name, const CashTotals& shown,
                                    const QDateTime& now, std::uint64_t* journal_row) {
  HandoverResult result;
  // Both of these checks use the shown totals only and return before any transaction is opened.
  if (shown.net() < Money()) {
    result.status = HandoverStatus::Negative;
    return result;
  }
  if (shown.rows == 0) {
    result.status = HandoverStatus::NothingOpen;
    return result;
  }
  auto fail = [&conn, &result] {
    result.status = HandoverStatus::Failed;
    result.error = conn.last_error();
    return result;
  };
  db::Transaction tx(conn);
  if (!tx.ok()) return fail();
  // The locking read keeps other terminals' new rows out until this commits, and makes a second
  // hand-over of the same operator wait and then find nothing open.
  const auto open = conn.query_texts("select `收入`,`支出` from `交班` where 交班状态='0' and `操作员`=? for update",
                                     {operator_name}, {"收入", "支出"});
  if (!open) return fail();
  const CashTotals locked = cash_totals(*open, 1, 2);
  // A different row count or net means rows were added or handed over after the window read them;
  // nothing is written in that case.
  if (locked.rows != shown.rows || locked.net() != shown.net()) {
    result.status = HandoverStatus::Changed;
    return result;
  }
  // The rows closed and the journal entry in one packet; the rows matched are checked before the
  // COMMIT.
  const auto steps = conn.run_batch(
      {{"update `交班` set 交班状态='1' where 交班状态='0' and `操作员`=?", {operator_name}},
       {"insert into `日记账` set `摘要`='交班现金',`收入`=?,`操作员`=?,`时间`=?,`详细时间`=?",
        {locked.net().to_text(), operator_name, format_local_time(2, now), format_local_time(0, now)}}});
  if (!steps) return fail();
  // The update must close exactly the rows that were locked. Any other count returns Changed
  // before the COMMIT is sent.
  if ((*steps)[0].affected != static_cast<std::uint64_t>(locked.rows)) {
    result.status = HandoverStatus::Changed;
    return result;
  }
  *journal_row = (*steps)[1].insert_id;
  result.booked = locked.net();
  // fail() sets Failed and the error text. The status becomes Unknown only when the connection
  // reports that the COMMIT's outcome cannot be known, and booked keeps its amount.
  if (!tx.commit()) {
    fail();
    if (conn.outcome_unknown()) result.status = HandoverStatus::Unknown;
    return result;
  }
  result.status = HandoverStatus::Done;
  return result;
}

}  // namespace

HandoverResult hand_over_shift(db::Connection& conn, const QString& operator_name, const CashTotals& shown,
                               const QDateTime& now) {
  // Declared outside the retried lambda so the insert id from the last attempt remains available
  // afterwards.
  std::uint64_t journal_row = 0;
  HandoverResult result =
      db::retry_conflicts(conn, [&] { return hand_over_shift_once(conn, operator_name, shown, now, &journal_row); });
  if (result.status != HandoverStatus::Unknown) return result;
  // The journal row of this hand-over exists only when its transaction was committed.
  switch (db::resolve_unknown(conn, db::row_inserted("日记账", journal_row, "`摘要`='交班现金' and `操作员`=? and `详细时间`=?",
                                                     {operator_name, format_local_time(0, now)}))) {
    // Done here means the journal row exists, so the commit went through.
    case db::Outcome::Done: result.status = HandoverStatus::Done; break;
    case db::Outcome::Unknown: break;
    default:
      // Any other outcome counts as not committed, so nothing is reported as booked.
      result.status = HandoverStatus::Failed;
      result.booked = Money();
      break;
  }
  // On any status other than Done, the error is taken from the connection's most recent error.
  if (result.status != HandoverStatus::Done) result.error = conn.last_error();
  return result;
}

std::optional<std::vector<QStringList>> read_open_shift(db::Connection& conn, const QString& operator_name,
                                                        const QStringList& columns) {
  // The operator's name is the only bound parameter; the selected columns come from the caller.
  return conn.query_texts(kOpenShiftQuery, {operator_name}, columns);
}
