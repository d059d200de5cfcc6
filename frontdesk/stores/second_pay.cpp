#include "frontdesk/stores/second_pay.h"

#include "frontdesk/stores/order_items.h"

#include "core/state/refresh_counter.h"
#include "frontdesk/stores/paid_bill.h"
#include "helpers.h"
#include "money.h"

QString second_pay_due_text(const QString& this_visit) { return Money::from_text(this_visit).to_text(); }

QString second_pay_change_text(const QString& received, const QString& due) {
  return (Money::from_text(received) - Money::from_text(due)).to_plain_text();
}

namespace {

CollectResult collect_second_pay_once(db::Connection& conn, const SecondPayOrder& order, const SecondPayment& pay,
                                     std::uint64_t* shift_row) {
  bool member_ok = true;
  const std::int64_t member = pay.member_id.isEmpty() ? 0 : pay.member_id.toLongLong(&member_ok);
  if (!member_ok) return {db::Outcome::Refused, "该会员已不存在"};
  const auto failed = [&conn](const QString& error) { return CollectResult{db::Outcome::Failed, error}; };

  db::Transaction transaction(conn);
  if (!transaction.ok()) return failed(conn.last_error());
  // One packet, each step checked before the COMMIT: the table locked while it still holds this
  // bill open (a table cleared or settled elsewhere pays nothing), what the bill took, the shift
  // income, exactly the pending lines this payment shows (when another terminal paid them first
  // they are gone and this payment is refused) and the member's points.
  std::vector<db::Statement> batch = table_holding_lock(order.labels.serial);
  const size_t locked = batch.size() - 1;
  batch.push_back(bill_takings_query(order.labels.serial));
  batch.push_back({"insert into 交班 (流水,桌号,消费类型,收入,操作员,交班状态,时间,详细时间) "
                   "values (?,?,'二次消费金额',?,?,'0',?,?)",
                   {order.labels.serial, order.labels.table_name, pay.due, pay.operator_name,
                    format_local_time(2, pay.now), format_local_time(0, pay.now)}});
  batch.push_back({"delete from 二消表 where 自动编号=?", {order.labels.serial}});
  if (member != 0)
    batch.push_back({"update 会员 set 消费积分=消费积分+CAST(? AS DECIMAL(20,2)),消费次数=消费次数+1 where id=?",
                     {pay.due, member}});
  const auto steps = conn.run_batch(batch);
  if (!steps) return failed(conn.last_error());
  const db::Connection::Step& takings = (*steps)[locked + 1];
  const db::Connection::Step& shift = (*steps)[locked + 2];
  const db::Connection::Step& lines = (*steps)[locked + 3];
  if ((*steps)[locked].affected != 1) return {db::Outcome::Refused, "该桌台已被其他收银台清台或更改"};
  *shift_row = shift.insert_id;
  if (lines.affected != static_cast<std::uint64_t>(order.labels.items.size()))
    return {db::Outcome::Refused, "这些二次消费已在其他收银台结算或已改变"};
  if (member != 0 && steps->back().affected != 1) return {db::Outcome::Refused, "该会员已不存在"};
  // The bill's 现金消费 stays what the shift took; it travels with the COMMIT.
  if (!write_bill_takings(conn, order.labels.serial, takings_of(takings.rows) + Money::from_text(pay.due)))
    return failed(conn.last_error());
  if (!bump_refresh_counter(conn)) return failed(conn.last_error());
  if (!transaction.commit()) return {conn.failure(), conn.last_error()};
  return {db::Outcome::Done, {}};
}

}  // namespace

CollectResult collect_second_pay(db::Connection& conn, const SecondPayOrder& order, const SecondPayment& pay) {
  std::uint64_t shift_row = 0;
  const CollectResult result =
      db::retry_conflicts(conn, [&] { return collect_second_pay_once(conn, order, pay, &shift_row); });
  return settle_unknown(conn, result,
                        db::row_inserted("交班", shift_row, kShiftRowOf, {order.labels.serial, "二次消费金额", pay.operator_name,
                                                          format_local_time(0, pay.now)}));
}
