#pragma once
#include <QDateTime>
#include <QString>

#include "core/database/db.h"
#include "core/state/settings_record.h"
#include "frontdesk/receipt/receipt_values.h"
#include "frontdesk/stores/checkout_amounts.h"

// The bill of the table as the order window shows it when the checkout opens.
struct CheckoutBill {
  BillLabels labels;           // title (桌台.桌号), serial, amounts, items; total includes the deposit
  QString table_id;            // selected_table_id (桌台.编号)
  QString elder_input;         // 后结算_老人编辑框
  QString adult_input;         // 后结算_成人编辑框
  QString child_input;         // 后结算_儿童编辑框
  QString person_count;        // order_person_count
  QString custom_deposit;      // order_custom_deposit
  PriceTriple order_prices;    // the prices the party was charged
  PriceTriple period_prices;   // the current band's prices
  bool reserved = false;       // the serial was reserved for this order (a table not open yet)
};

// What the cashier settled in the checkout window.
struct CheckoutPayment {
  QString receivable;  // 结算应收标签, two decimals
  Money charged;       // the receivable without a pay-first deposit: the member's points
  QString remark;      // 账单.备注
  QString operator_name;
  QString member_id;   // 会员.id of the member held, empty for none
  QDateTime now;
};

// The remark of the settled bill: what was due, paid, given back, the amount after discount
// as shown and the discount chosen.
QString checkout_remark(const CheckoutAmounts& amounts, const QString& received, const QString& shown_receivable,
                        const QString& discount_caption);

struct CollectResult {
  db::Outcome outcome = db::Outcome::Failed;
  QString error;  // the server's error or what was refused
};

// The 交班 row a money write inserted, named beyond its id (流水, 消费类型, 操作员, 详细时间):
// the witness of that write.
inline const QString kShiftRowOf = QStringLiteral("流水=? and 消费类型=? and 操作员=? and 详细时间=?");

// A collect whose COMMIT went unanswered, resolved by its witness (Done, Failed or still
// Unknown); any other result as it stands.
CollectResult settle_unknown(db::Connection& conn, CollectResult result, const db::Witness& witness);

// Collects the bill in one transaction: after the meal the open bill is settled and its table
// freed; when paying first the settled bill is inserted and the table claimed. Then the shift
// income, the member's points and visits (relative), and the change counter. Refused, with
// nothing written, when another terminal settled the bill or changed the table first. A COMMIT
// left unanswered is read back: Unknown only when that fails too.
CollectResult collect_checkout(db::Connection& conn, ConsumptionMode mode, const CheckoutBill& bill,
                               const CheckoutPayment& payment);
