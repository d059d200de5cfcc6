/*
 * Switches the consumption mode in one transaction that first locks and counts the tables in use
 * or overtime, refusing when any are, and, when the COMMIT's outcome is unknown, settles it by
 * reading the mode back.
 */
#include "core/state/consumption_mode.h"

namespace {

ModeSwitch write_consumption_mode_once(db::Connection& c, const QString& mode) {
  const auto failed = [&c] { return ModeSwitch{db::Outcome::Failed, c.last_error()}; };
  db::Transaction transaction(c);
  if (!transaction.ok()) return failed();
  const auto open = c.query("select count(*) as n from 桌台 where 状态 in ('超时了', '使用中') for update");
  if (!open) return failed();
  // No count row, or any count other than "0", returns Refused before anything is written or
  // committed.
  if (open->empty() || open->rows.front()["n"] != "0") return {db::Outcome::Refused, {}};
  switch (c.run_guarded("update 设置 set 消费模式=? where id=1", {mode})) {
    case db::Outcome::Done:
      break;
    case db::Outcome::Refused:  // no settings row: nothing was switched
      return {db::Outcome::Failed, QStringLiteral("no settings row")};
    case db::Outcome::Failed:
    case db::Outcome::Unknown:
      return failed();
  }
  // A failed COMMIT may report Unknown, which write_consumption_mode then settles by reading the
  // settings row back.
  if (!transaction.commit()) return {c.failure(), c.last_error()};
  return {db::Outcome::Done, {}};
}

}  // namespace

ModeSwitch write_consumption_mode(db::Connection& c, const QString& mode) {
  ModeSwitch result = write_consumption_mode_once(c, mode);
  if (result.outcome != db::Outcome::Unknown) return result;
  // The settings row holding the mode asked for is the switch done (or never needed).
  result.outcome = db::resolve_unknown(c, [&mode](db::Connection& conn) -> std::optional<bool> {
    const auto r = conn.query("select 1 from 设置 where id=1 and 消费模式=?", {mode});
    if (!r) return std::nullopt;
    return !r->empty();
  });
  return result;
}
