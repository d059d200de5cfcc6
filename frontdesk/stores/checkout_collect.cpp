/*
 * Writes a checkout as one transaction and turns its outcome into a CollectResult.
 * collect_checkout retries collect_checkout_once on conflicts. Each attempt first writes the bill,
 * either by settling the open one or by inserting a settled one. It then adds the 交班 income row,
 * the member's points and the refresh counter. The bill helpers set *refusal before each guarded
 * write, so a Refused outcome carries the reason of the step that stopped it. When the COMMIT goes
 * unanswered, settle_unknown decides the outcome by reading back the inserted 交班 row.
 */
#include "frontdesk/stores/checkout_collect.h"

#include "core/state/refresh_counter.h"
#include "frontdesk/stores/order_store.h"
#include "helpers.h"

namespace {

CollectResult refused(const QString& why) { return {db::Outcome::Refused, why}; }
CollectResult failed(const db::Connection& conn) { return {db::Outcome::Failed, conn.last_error()}; }
// Keeps a Refused outcome with the caller's reason; any other outcome passed in becomes Failed
// with the server's last error.
CollectResult from(db::Outcome outcome, const db::Connection& conn, const QString& refusal) {
  return outcome == db::Outcome::Refused ? refused(refusal) : failed(conn);
}

// Refusal texts that end up in CollectResult::error; the bill helpers store them in *refusal just
// before the write they explain.
const char* const kBillGone = "该账单已被其他收银台结算或已不存在";
const char* const kTableChanged = "该桌台已被其他收银台更改";
const char* const kBillExists = "该流水号的账单已经存在";
const char* const kOrderTakenBack = "该点单已被其他收银台收回（所点商品已退回库存），请退出后重新点单";
const char* const kMemberGone = "该会员已不存在";

// Settles the open bill of the serial and frees its table while it still holds this bill.
db::Outcome settle_open_bill(db::Connection& conn, std::int64_t table, const CheckoutBill& bill,
                             const CheckoutPayment& pay, QString* refusal) {
  *refusal = kBillGone;
  // Matches only an unsettled bill (结算='0'), so a bill another terminal settled first meets no row
  // and the table is left untouched.
  db::Outcome o = conn.run_guarded(
      "update 账单 set 现金消费=?,操作员=?,交班状态='0',结算='1',消费类型='现金结算',押金='0.00',备注=? "
      "where 流水=? and 结算='0'",
      {pay.receivable, pay.operator_name, pay.remark, bill.labels.serial});
  if (o != db::Outcome::Done) return o;
  *refusal = kTableChanged;
  // Frees the table only while its 流水 is still this serial, so a table moved to another bill
  // meanwhile is refused with kTableChanged.
  return conn.run_guarded("update 桌台 set 状态='虚席以待',流水='',时间='100年1月1日' where 编号=? and 流水=?",
                          {table, bill.labels.serial});
}

// Claims the table while it is not open, then inserts the bill, settled, unless the serial
// already has one.
db::Outcome insert_paid_bill(db::Connection& conn, std::int64_t table, const CheckoutBill& bill,
                             const CheckoutPayment& pay, QString* refusal) {
  *refusal = kTableChanged;
  // Claims the table for this serial before the bill exists, unless it is in one of the two in-use
  // states.
  db::Outcome o = conn.run_guarded(
      "update 桌台 set 状态='使用中',流水=?,时间=? where 编号=? and 状态 not in ('使用中','超时了')",
      {bill.labels.serial, format_local_time(1, pay.now), table});
  if (o != db::Outcome::Done) return o;
  const std::optional<SerialHold> hold = lock_serial_reservation(conn, bill.labels.serial);
  // No hold means the reservation read itself failed, not that the serial is free.
  if (!hold) return db::Outcome::Failed;
  *refusal = kOrderTakenBack;
  // A reserved order goes on only while the serial's reservation is still this terminal's; an
  // unreserved order skips the check.
  if (bill.reserved && *hold != SerialHold::Ours) return db::Outcome::Refused;
  *refusal = kBillExists;
  const BillLabels& b = bill.labels;
  const PriceTriple& p = bill.period_prices;
  // The insert-select with not exists writes nothing when the serial already has a bill;
  // affected_rows then tells Done (1) from Refused (0). The period prices are joined
  // elder-adult-child, for example 20, 30 and 10 become "20-30-10".
  const bool ok = conn.run(
      "insert into 账单 (流水,桌号,人次,老人,成人,儿童,押金,现金消费,操作员,交班状态,时间,餐具,酒水,成老童,"
      "自定义押金,结算,时间段,详细时间,锅底,备注) "
      "select ?,?,?,?,?,?,?,?,?,'0',?,?,?,?,?,'1',?,?,?,? from dual "
      "where not exists (select 1 from 账单 where 流水=?)",
      {b.serial, b.table_name, bill.person_count, bill.elder_input, bill.adult_input, bill.child_input, b.deposit,
       pay.receivable, pay.operator_name, format_local_time(2, pay.now), b.tableware, b.goods_amount,
       b.persons_amount, bill.custom_deposit, p.elder + "-" + p.adult + "-" + p.child, format_local_time(0, pay.now),
       Money::from_text(b.hotpot_amount).to_text(), pay.remark, b.serial});
  if (!ok) return db::Outcome::Failed;
  return conn.affected_rows() == 1 ? db::Outcome::Done : db::Outcome::Refused;
}

}  // namespace

QString checkout_remark(const CheckoutAmounts& amounts, const QString& received, const QString& shown_receivable,
                        const QString& discount_caption) {
  // Paying later shows the consumed amount as due, paying first the total; the change is worked
  // out from the received text parsed as Money.
  const bool later = amounts.mode() == ConsumptionMode::PayLater;
  const Money paid = Money::from_text(received);
  return "应收：" + (later ? amounts.consumed() : amounts.total()).to_text() + " | 顾客实付：" + paid.to_text() +
         " | 找零：" + amounts.change(paid).to_text() + (later ? " |  优惠后：" : "  |  优惠后：") + shown_receivable +
         " |  打折标准：" + discount_caption;
}

namespace {

CollectResult collect_checkout_once(db::Connection& conn, ConsumptionMode mode, const CheckoutBill& bill,
                                    const CheckoutPayment& pay, std::uint64_t* shift_row) {
  bool table_ok = false;
  // The table id must be a whole number after trimming; anything else is refused before a
  // transaction opens.
  const std::int64_t table = bill.table_id.trimmed().toLongLong(&table_ok);
  if (!table_ok) return refused("桌台编号无效：" + bill.table_id);
  bool member_ok = true;
  // An empty member id means no member (0) and skips the points step; a non-numeric id is refused
  // as a missing member.
  const std::int64_t member = pay.member_id.isEmpty() ? 0 : pay.member_id.toLongLong(&member_ok);
  if (!member_ok) return refused(kMemberGone);

  db::Transaction transaction(conn);
  if (!transaction.ok()) return failed(conn);
  QString refusal;
  const db::Outcome bill_written = mode == ConsumptionMode::PayLater
                                       ? settle_open_bill(conn, table, bill, pay, &refusal)
                                       : insert_paid_bill(conn, table, bill, pay, &refusal);
  if (bill_written != db::Outcome::Done) return from(bill_written, conn, refusal);

  // The income row's insert id, kept in *shift_row, is the witness collect_checkout reads back if
  // the COMMIT goes unanswered.
  if (!conn.run("insert into 交班 (流水,桌号,消费类型,收入,操作员,交班状态,时间,详细时间) "
                "values (?,?,'消费金额',?,?,'0',?,?)",
                {bill.labels.serial, bill.labels.table_name, pay.receivable, pay.operator_name, format_local_time(2, pay.now),
                 format_local_time(0, pay.now)}))
    return failed(conn);
  *shift_row = conn.insert_id();
  if (member != 0) {
    // Points and visits rise relative to the stored values, so writes from other terminals add up;
    // a member row that is gone refuses the whole collect.
    const db::Outcome o = conn.run_guarded(
        "update 会员 set 消费积分=消费积分+CAST(? AS DECIMAL(20,2)),消费次数=消费次数+1 where id=?",
        {pay.charged.to_text(), member});
    if (o != db::Outcome::Done) return from(o, conn, kMemberGone);
  }
  if (!bump_refresh_counter(conn)) return failed(conn);
  // Only the COMMIT hands back conn.failure(), which may be Unknown; earlier failures become
  // Failed.
  if (!transaction.commit()) return {conn.failure(), conn.last_error()};
  return {db::Outcome::Done, {}};
}

}  // namespace

CollectResult settle_unknown(db::Connection& conn, CollectResult result, const db::Witness& witness) {
  // A result other than Unknown is returned as it stands; a resolved Done drops the error, because
  // the write did land.
  if (result.outcome != db::Outcome::Unknown) return result;
  result.outcome = db::resolve_unknown(conn, witness);
  if (result.outcome == db::Outcome::Done) result.error.clear();
  return result;
}

CollectResult collect_checkout(db::Connection& conn, ConsumptionMode mode, const CheckoutBill& bill,
                               const CheckoutPayment& pay) {
  // Shared across retries: it holds the id from the latest attempt that reached the income insert.
  std::uint64_t shift_row = 0;
  const CollectResult result =
      db::retry_conflicts(conn, [&] { return collect_checkout_once(conn, mode, bill, pay, &shift_row); });
  // The income row of this collect exists only when its transaction was committed.
  return settle_unknown(conn, result,
                        db::row_inserted("交班", shift_row, kShiftRowOf, {bill.labels.serial, "消费金额", pay.operator_name,
                                                          format_local_time(0, pay.now)}));
}
