#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include "core/state/settings_record.h"
#include "frontdesk/receipt/receipt_template.h"

// The value tables of the four receipts. The windows copy what their controls show into these
// plain structs; the tables decide which of it each placeholder prints.

// The summary of a bill as TableOrderWindow shows it; BillDetailWindow's labels have the same names.
struct BillLabels {
  QString table_name;      // the window's title
  QString serial;          // 后结算_流水标签
  QString elder_count;     // 后结算_老人人数标签
  QString adult_count;     // 后结算_成人人数标签
  QString child_count;     // 后结算_儿童人数标签
  QString deposit;         // 后结算_押金标签
  QString tableware;       // 后结算_餐具合计标签
  QString persons_amount;  // 后结算_人员价格标签
  QString goods_amount;    // 后结算_酒水锅底价格标签
  QString hotpot_amount;   // 锅底费用标签
  QString total;           // 后结算_合计标签
  QList<ReceiptItem> items;  // the item list the receipt prints
};

// The amounts of a payment window (CheckoutWindow, SecondConsumptionWindow).
struct PaymentLabels {
  QString receivable;  // 结算应收标签
  QString change;      // 找零标签
  QString received;    // 结算_金额编辑框
};

// What a second consumption added to the bill (kept by the bill recalculation).
struct SecondConsumptionAmounts {
  int elder_count = 0;
  int adult_count = 0;
  int child_count = 0;
  QString persons_amount;
  QString tableware_amount;
  QString deposit_amount;
  QString goods_amount;
  QString hotpot_amount;
  QString total_amount;
};

// The checkout: prices are the bill's own after the meal ("后结算"), the current band's when
// paying first.
ReceiptValues checkout_receipt_values(const SettingsRecord& settings, const BillLabels& order,
                                      const PaymentLabels& checkout, const PriceTriple& order_prices,
                                      const PriceTriple& period_prices, const QDateTime& now);

// The second consumption: table and serial from the order window, the items of its
// second-consumption list, the amounts of what was added.
ReceiptValues second_pay_receipt_values(const SettingsRecord& settings, const BillLabels& order,
                                        const SecondConsumptionAmounts& extra, const PaymentLabels& payment,
                                        const PriceTriple& order_prices, const QDateTime& now);

// The clearing of a table: the total without the deposit, nothing received, no change.
ReceiptValues clear_table_receipt_values(const SettingsRecord& settings, const BillLabels& order,
                                         const PriceTriple& order_prices, const QDateTime& now);

// The reprint from the bill detail: its labels and the prices of the bill shown.
ReceiptValues bill_detail_receipt_values(const SettingsRecord& settings, const BillLabels& detail,
                                         const PriceTriple& detail_prices, const QDateTime& now);
