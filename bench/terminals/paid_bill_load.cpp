/*
 * Checks settled bills against the shift rows that took their cash, and builds the pay-first order
 * window a terminal leaves open for a later recalculation through rewrite_paid_bill. The check
 * first nets each serial's 收入 less 支出. It then compares every settled bill with its net, and flags
 * any serial whose rows have no settled bill.
 */
#include "paid_bill_load.h"

#include <QHash>

#include "frontdesk/stores/bill_math.h"
#include "frontdesk/stores/paid_bill.h"
#include "money.h"

namespace load {

namespace {
// Only this many fault texts are kept; every further fault still clears held.
constexpr int kFaultsShown = 5;
}  // namespace

InvariantResult check_bill_takings(const db::Result& bills, const db::Result& shift) {
  InvariantResult r{"every settled bill's 现金消费 equals its 交班 rows"};
  const auto fault = [&r](const QString& text) {
    r.held = false;
    if (r.faults.size() < kFaultsShown) r.faults << text;
  };
  QHash<QString, Money> took;
  for (const db::Row& s : shift.rows)
    took[s["流水"]] += Money::from_text(s["收入"]) - Money::from_text(s["支出"]);
  QHash<QString, bool> settled;
  for (const db::Row& b : bills.rows) {
    if (b["结算"] != "1") continue;
    settled[b["流水"]] = true;
    const Money shifted = took.value(b["流水"]);
    if (Money::from_text(b["现金消费"]) != shifted)
      fault("bill " + b["流水"] + " says " + b["现金消费"] + ", its shift rows " + shifted.to_text());
  }
  for (auto it = took.constBegin(); it != took.constEnd(); ++it)
    if (!settled.contains(it.key())) fault("shift rows of " + it.key() + " without a settled bill");
  return r;
}

std::optional<OpenOrderWindow> leave_order_window_open(db::Connection& conn, const TablePanel& table, int operations) {
  const auto bill = read_bill(conn, table.serial);
  // An empty result is treated like a failed read.
  if (!bill || bill->empty()) return std::nullopt;
  const db::Row& b = bill->rows.front();
  OpenOrderWindow w{table.id, {}, operations};
  const QString adults = party_count_plus(b["成人"]);
  w.bill = {table.serial, table.name, QString::number(party_count(b["人次"]) + 1), b["老人"], adults, b["儿童"],
            b["押金"], b["现金消费"], "负载", b["餐具"], b["酒水"], b["成老童"], b["自定义押金"], b["锅底"]};
  return w;
}

db::Outcome recalculate_order_window(db::Connection& conn, const OpenOrderWindow& window, QString* error) {
  return rewrite_paid_bill(conn, window.table_id, window.bill, error);
}

}  // namespace load
