/*
 * Reprices one goods line of a bill at its goods' current price in a transaction retried on
 * conflicts, updating the matching pending line too when the request is a second consumption.
 * reprice_line_once locks the line and computes the new amount. If the COMMIT goes unanswered, it
 * leaves a witness that reads the amount back. reprice_line resolves that witness and maps the
 * outcome onto a TakeBackResult.
 */
#include "frontdesk/stores/line_reprice.h"

#include "money.h"

namespace {

TakeBackResult reprice_line_once(db::Connection& conn, const TakeBack& request, QString* error, db::Witness* witness) {
  const auto failed = [&] {
    if (error) *error = conn.last_error();
    return TakeBackResult::Failed;
  };
  bool numeric = false;
  const long long line_id = request.line_id.trimmed().toLongLong(&numeric);
  if (!numeric) {
    if (error) *error = "账单明细编号无效";
    return TakeBackResult::Failed;
  }
  db::Transaction transaction(conn);
  if (!transaction.ok()) return failed();
  // Locks the line, which must still belong to the request's serial; an empty read means another
  // terminal removed it.
  const auto line = conn.query("select 数量,单价,商品编号 from 酒水账单 where id=? and 流水=? for update",
                               {line_id, request.serial});
  if (!line) return failed();
  if (line->empty()) return TakeBackResult::LineGone;
  const QString quantity = line->first("数量");
  const QString amount = line->first("单价");
  const QString goods_id = line->first("商品编号");
  const auto goods = conn.query("select 价格 from 商品 where id=?", {goods_id});
  if (!goods) return failed();
  // Goods deleted since leave nothing to price the line at: it keeps what it costs.
  const QString priced = goods->empty() ? amount
                                        : Money::from_text(goods->first("价格"))
                                              .times(Rate::from_text(quantity))
                                              .to_plain_text();
  // Guarded on the quantity just read, so a line whose quantity changed meanwhile matches nothing
  // and counts as LineGone.
  const db::Outcome updated =
      conn.run_guarded("update 酒水账单 set 单价=? where id=? and 数量=?", {priced, line_id, quantity});
  if (updated == db::Outcome::Refused) return TakeBackResult::LineGone;
  if (updated != db::Outcome::Done) return failed();
  if (request.second_consumption &&
      !conn.run("update 二消表 set 单价=? where 自动编号=? and 编号=? and 数量=? and 单价=? order by id desc limit 1",
                {priced, request.serial, goods_id, quantity, amount}))
    return failed();
  if (transaction.commit()) return TakeBackResult::Reduced;
  // Called only to copy the server's last error into *error.
  failed();
  if (!conn.outcome_unknown()) return TakeBackResult::Failed;
  *witness = [line_id, priced](db::Connection& c) -> std::optional<bool> {
    const auto r = c.query("select 单价 from 酒水账单 where id=?", {line_id});
    if (!r) return std::nullopt;
    return !r->empty() && r->first("单价") == priced;
  };
  return TakeBackResult::Unknown;
}

}  // namespace

TakeBackResult reprice_line(db::Connection& conn, const TakeBack& request, QString* error) {
  db::Witness witness;
  const TakeBackResult result = db::retry_conflicts(conn, [&] { return reprice_line_once(conn, request, error, &witness); });
  if (result != TakeBackResult::Unknown) return result;
  switch (db::resolve_unknown(conn, witness)) {
    case db::Outcome::Done: return TakeBackResult::Reduced;
    case db::Outcome::Unknown: return TakeBackResult::Unknown;
    default: return TakeBackResult::Failed;
  }
}
