#include "frontdesk/stores/clear_table.h"

#include "core/state/refresh_counter.h"
#include "frontdesk/stores/checkout_collect.h"
#include "frontdesk/stores/paid_bill.h"
#include "frontdesk/stores/table_panel.h"
#include "helpers.h"
#include "money.h"

QString clear_amount_refusal(const QString& returned) {
  if (returned.isEmpty()) return "请输入要返还的金额";
  return typed_amount(returned) ? QString() : amount_refusal("应退押金");
}

std::optional<ClearTableFigures> clear_table_figures(Money takings, const QString& returned) {
  const std::optional<Money> back = typed_amount(returned);
  if (!back || *back > takings) return std::nullopt;
  const Money left = takings - *back;
  return ClearTableFigures{left.to_plain_text(), "清台返还押金：" + back->to_text() + " | 最终合计：" + left.to_text()};
}

namespace {

db::Outcome clear_table_once(db::Connection& conn, const ClearTableRequest& request, QString* error,
                             std::uint64_t* shift_row) {
  const auto fail = [&](db::Outcome outcome, const QString& why) {
    if (error) *error = why;
    return outcome;
  };
  const ClearTableOrder& order = request.order;
  if (const QString why = clear_amount_refusal(request.returned); !why.isEmpty()) return fail(db::Outcome::Refused, why);
  bool table_ok = false;
  const std::int64_t table = order.table_id.trimmed().toLongLong(&table_ok);
  if (!table_ok || order.labels.serial.isEmpty()) return fail(db::Outcome::Refused, "该桌台没有在用的账单");

  db::Transaction transaction(conn);
  if (!transaction.ok()) return fail(db::Outcome::Failed, conn.last_error());
  // One packet, each step checked before the COMMIT: the table freed while it still holds this
  // bill, what the bill took (read with the table's row locked: every payment of the bill is in),
  // the bill's row locked (it must still be there, and nobody else can change it before the
  // COMMIT writes its figures), its pending second consumption dropped (only this bill's: it can no
  // longer be paid once its table is free) and the returned deposit booked as an expense.
  const auto steps = conn.run_batch(
      {{"update 桌台 set 状态=?,流水='',时间='100年1月1日' where 编号=? and 流水=?", {kTableFree, table, order.labels.serial}},
       bill_takings_query(order.labels.serial),
       {"select id from 账单 where 流水=? for update", {order.labels.serial}},
       {"delete from 二消表 where 自动编号=?", {order.labels.serial}},
       {"insert into 交班 (流水,桌号,消费类型,支出,操作员,交班状态,时间,详细时间) values (?,?,'返还押金',?,?,'0',?,?)",
        {order.labels.serial, order.labels.table_name, request.returned, request.operator_name,
         format_local_time(2, request.now), format_local_time(0, request.now)}}});
  if (!steps) return fail(db::Outcome::Failed, conn.last_error());
  if ((*steps)[0].affected != 1) return fail(db::Outcome::Refused, "该桌台已被其他收银台清台或换台");
  const Money takings = takings_of((*steps)[1].rows);
  const std::optional<ClearTableFigures> figures = clear_table_figures(takings, request.returned);
  if (!figures) return fail(db::Outcome::Refused, refund_refusal("应退押金", *typed_amount(request.returned), takings));
  if ((*steps)[2].rows.size() != 1) return fail(db::Outcome::Refused, "该账单已不存在");
  *shift_row = (*steps)[4].insert_id;
  // The bill's row is held by this transaction: its figures travel with the COMMIT.
  const std::optional<QString> bill = conn.format("update 账单 set 现金消费=?,押金='',清台备注=? where 流水=?",
                                                  {figures->final_amount, figures->remark, order.labels.serial});
  if (!bill || !conn.run_ahead(*bill)) return fail(db::Outcome::Failed, conn.last_error());
  if (!bump_refresh_counter(conn)) return fail(db::Outcome::Failed, conn.last_error());
  if (!transaction.commit()) return fail(conn.failure(), conn.last_error());
  return db::Outcome::Done;
}

}  // namespace

db::Outcome clear_table(db::Connection& conn, const ClearTableRequest& request, QString* error) {
  std::uint64_t shift_row = 0;
  const db::Outcome o = db::retry_conflicts(conn, [&] { return clear_table_once(conn, request, error, &shift_row); });
  if (o != db::Outcome::Unknown) return o;
  // The refund row of this clearing exists only when its transaction was committed.
  return db::resolve_unknown(
      conn, db::row_inserted("交班", shift_row, kShiftRowOf,
                             {request.order.labels.serial, "返还押金", request.operator_name,
                              format_local_time(0, request.now)}));
}
