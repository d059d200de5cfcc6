#include "frontdesk/stores/paid_bill.h"

#include "frontdesk/stores/checkout_collect.h"
#include "frontdesk/stores/table_panel.h"
#include "helpers.h"

namespace {

void set_error(QString* error, const QString& text) {
  if (error) *error = text;
}

}  // namespace

std::vector<db::Statement> table_holding_lock(const QString& serial) {
  // Found first, then locked by its key alone: a lock taken through the serial's index would also
  // hold the gap after it, where every newer serial goes, and keep other tables' openings waiting.
  // The key passes through a session variable, so both travel in one packet; no table, no key.
  return {{"select @held_table:=(select 编号 from 桌台 where 流水=? limit 1)", {serial}},
          {"update 桌台 set 状态=状态 where 编号=@held_table and 流水=? and 状态 in (?,?)",
           {serial, kTableInUse, kTableOvertime}}};
}

db::Outcome lock_table_holding(db::Connection& conn, const QString& serial) {
  const auto steps = conn.run_batch(table_holding_lock(serial));
  if (!steps) return conn.failure();
  return steps->back().affected == 1 ? db::Outcome::Done : db::Outcome::Refused;
}

db::Statement bill_takings_query(const QString& serial) {
  // A locking read: it sees every row committed for the bill, whenever the transaction's own
  // snapshot was taken.
  return {"select 收入,支出 from 交班 where 流水=? lock in share mode", {serial}};
}

Money takings_of(const db::Result& shift_rows) {
  Money takings;
  for (const db::Row& row : shift_rows.rows) takings += Money::from_text(row["收入"]) - Money::from_text(row["支出"]);
  return takings;
}

std::optional<Money> bill_takings(db::Connection& conn, const QString& serial) {
  const auto [sql, values] = bill_takings_query(serial);
  const auto rows = conn.query(sql, values);
  if (!rows) return std::nullopt;
  return takings_of(*rows);
}

bool write_bill_takings(db::Connection& conn, const QString& serial, Money takings) {
  const std::optional<QString> sql = conn.format("update 账单 set 现金消费=? where 流水=?", {takings.to_text(), serial});
  return sql && conn.run_ahead(*sql);
}

db::Outcome rewrite_paid_bill(db::Connection& conn, const QString& table_id, const BillRowTexts& b, QString* error,
                              const BillRowTexts* stored) {
  bool ok = false;
  const long long table = table_id.trimmed().toLongLong(&ok);
  if (!ok) return db::Outcome::Refused;
  // One statement: the table's row is read with a lock, so a clearing committed first is seen and
  // one that comes later waits for this rewrite.
  return update_bill_columns(conn, changed_bill_columns(stored, b, false), b.operator_name, b.serial,
                             "结算='1' and exists (select 1 from 桌台 where 编号=? and 流水=? and 状态 in (?,?))",
                             {table, b.serial, kTableInUse, kTableOvertime}, error);
}

QString refund_refusal(const QString& box, Money amount, Money takings) {
  if (amount <= takings) return {};
  return box + "【" + amount.to_text() + "】超过该账单已收的金额【" + takings.to_text() + "】，请核对！";
}

namespace {

db::Outcome book_goods_refund_once(db::Connection& conn, const GoodsRefund& refund, QString* error,
                                   std::uint64_t* shift_row) {
  const std::optional<Money> amount = typed_amount(refund.amount);
  if (!amount) {
    set_error(error, amount_refusal("退还金额"));
    return db::Outcome::Refused;
  }
  const auto failed = [&] {
    set_error(error, conn.last_error());
    return db::Outcome::Failed;
  };
  db::Transaction transaction(conn);
  if (!transaction.ok()) return failed();
  switch (lock_table_holding(conn, refund.serial)) {
    case db::Outcome::Done: break;
    case db::Outcome::Refused: set_error(error, "该桌台已被其他收银台清台或更改"); return db::Outcome::Refused;
    case db::Outcome::Failed:
    case db::Outcome::Unknown: return failed();
  }
  const std::optional<Money> takings = bill_takings(conn, refund.serial);
  if (!takings) return failed();
  if (const QString why = refund_refusal("退还金额", *amount, *takings); !why.isEmpty()) {
    set_error(error, why);
    return db::Outcome::Refused;
  }
  if (!conn.run("insert into 交班 (流水,桌号,消费类型,支出,操作员,交班状态,时间,详细时间) "
                "values (?,?,'退还剩余商品',?,?,'0',?,?)",
                {refund.serial, refund.table_name, refund.amount, refund.operator_name,
                 format_local_time(2, refund.now), format_local_time(0, refund.now)}))
    return failed();
  *shift_row = conn.insert_id();
  if (!write_bill_takings(conn, refund.serial, *takings - *amount)) return failed();
  if (!transaction.commit()) {
    set_error(error, conn.last_error());
    return conn.failure();
  }
  return db::Outcome::Done;
}

}  // namespace

db::Outcome book_goods_refund(db::Connection& conn, const GoodsRefund& refund, QString* error) {
  std::uint64_t shift_row = 0;
  const db::Outcome o =
      db::retry_conflicts(conn, [&] { return book_goods_refund_once(conn, refund, error, &shift_row); });
  if (o != db::Outcome::Unknown) return o;
  // The expense row of this refund exists only when its transaction was committed.
  return db::resolve_unknown(conn, db::row_inserted("交班", shift_row, kShiftRowOf,
                                                    {refund.serial, "退还剩余商品", refund.operator_name,
                                                     format_local_time(0, refund.now)}));
}
