#pragma once
#include <QDateTime>
#include <QString>

#include "frontdesk/receipt/receipt_values.h"
#include "frontdesk/stores/checkout_collect.h"

// What the order window shows of a second consumption when its payment window opens: taken as
// values, so the payment and its receipt never read a window that may have changed meanwhile.
struct SecondPayOrder {
  BillLabels labels;                // title, serial and the pending lines (二次消费列表框) as items
  QString this_visit;               // 后结算_本次消费编辑框: the amount due
  SecondConsumptionAmounts extra;   // what was added since the window was loaded
  PriceTriple order_prices;         // the prices the party is charged
};

// The amount due as the window shows it: two decimals.
QString second_pay_due_text(const QString& this_visit);
// The change: received minus due, as plain text ("15" for 50 against 35.00).
QString second_pay_change_text(const QString& received, const QString& due);

struct SecondPayment {
  QString due;            // 结算应收标签, two decimals
  QString operator_name;
  QString member_id;      // 会员.id of the member held, empty for none
  QDateTime now;
};

// Pays a second consumption in one transaction: the shift income "二次消费金额" (and the bill's
// 现金消费 with it, so that it stays what the shift took), the removal of
// this bill's pending lines (only this serial's: other terminals' lines stay), the member's
// points and visits (relative, one row), and the change counter. Nothing is written when any
// step fails or the member is gone.
CollectResult collect_second_pay(db::Connection& conn, const SecondPayOrder& order, const SecondPayment& payment);
