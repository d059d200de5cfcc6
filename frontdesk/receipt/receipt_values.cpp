/*
 * Builds the placeholder-to-value table for each of the four receipts, for fill_receipt_template.
 * Every table starts from common_values. The put_ helpers then add the party, the prices and the
 * payment, and a later assignment to the same key replaces an earlier one. That is how the bill
 * detail's drinks total and the unpaid totals overwrite what put_bill_labels wrote. The checkout
 * and the second consumption take their paid amounts from a payment window. The clearing and the
 * reprint record nothing received.
 */
#include "frontdesk/receipt/receipt_values.h"

#include "helpers.h"
#include "money.h"

namespace {

Money money(const QString& text) { return Money::from_text(text); }

// A number in the "%.13g" form: up to 13 significant digits, no trailing zeros.
QString plain_text(double n) { return QString::asprintf("%.13g", n == 0 ? 0.0 : n); }

QString now_text(const QDateTime& now) { return format_local_time(0, now); }

// The placeholders every receipt fills the same way.
ReceiptValues common_values(const SettingsRecord& settings, const BillLabels& bill, ReceiptKind kind,
                            const QDateTime& now) {
  // "$报表$" is built with the receipt's kind, so only the reprint's rows lack "元".
  return {
      {"$店名$", settings.店名},
      {"$订餐电话$", settings.联系电话},
      {"$桌号$", bill.table_name},
      {"$编号$", bill.serial},
      {"$日期$", now_text(now)},
      {"$报表$", receipt_item_lines(bill.items, kind)},
  };
}

// The party and amounts as the bill's labels show them.
void put_bill_labels(ReceiptValues& v, const BillLabels& bill) {
  v["$押金$"] = bill.deposit;
  // The head count is summed from the three count texts and printed in "%.13g" form. For example,
  // "2", "3" and "1" give "6" rather than "6.000000". Zero goes through as 0.0, so a negative zero
  // never prints as "-0".
  v["$人数$"] = plain_text(text_to_number(bill.adult_count) + text_to_number(bill.child_count) +
                           text_to_number(bill.elder_count));
  v["$成人$"] = bill.adult_count;
  v["$儿童$"] = bill.child_count;
  v["$老人$"] = bill.elder_count;
  v["$餐具$"] = bill.tableware;
  v["$酒水合计$"] = bill.goods_amount;
  v["$人员合计$"] = bill.persons_amount;
  v["$锅底金额$"] = bill.hotpot_amount;
}

void put_prices(ReceiptValues& v, const PriceTriple& prices) {
  v["$老人价格$"] = prices.elder;
  v["$成人价格$"] = prices.adult;
  v["$儿童价格$"] = prices.child;
}

void put_payment(ReceiptValues& v, const PaymentLabels& payment) {
  v["$找零金额$"] = payment.change;
  v["$应收金额$"] = payment.receivable;
  v["$实收金额$"] = payment.received;
}

// A receipt without a payment window: the amount due stands in both totals, nothing received.
void put_unpaid_total(ReceiptValues& v, Money due) {
  v["$合计$"] = due.to_text();
  v["$应收金额$"] = due.to_text();
  v["$找零金额$"] = "0.00";
  v["$实收金额$"] = "0.00";
}

}  // namespace

ReceiptValues checkout_receipt_values(const SettingsRecord& settings, const BillLabels& order,
                                      const PaymentLabels& checkout, const PriceTriple& order_prices,
                                      const PriceTriple& period_prices, const QDateTime& now) {
  ReceiptValues v = common_values(settings, order, ReceiptKind::Checkout, now);
  put_bill_labels(v, order);
  // After the meal, the checkout prints the prices stored with the order. When paying first, it
  // prints the prices of the current period.
  put_prices(v, settings.消费模式 == QStringLiteral("后结算") ? order_prices : period_prices);
  put_payment(v, checkout);
  // On the checkout, "$合计$" is the receivable shown in the payment window, not the bill's total
  // label.
  v["$合计$"] = checkout.receivable;
  return v;
}

ReceiptValues second_pay_receipt_values(const SettingsRecord& settings, const BillLabels& order,
                                        const SecondConsumptionAmounts& extra, const PaymentLabels& payment,
                                        const PriceTriple& order_prices, const QDateTime& now) {
  ReceiptValues v = common_values(settings, order, ReceiptKind::SecondPay, now);
  // The party and amounts come from what the second consumption added, not from the order's
  // labels, so put_bill_labels is not called here. The counts are integers, so they print without
  // decimals.
  v["$押金$"] = extra.deposit_amount;
  v["$人数$"] = QString::number(extra.adult_count + extra.elder_count + extra.child_count);
  v["$成人$"] = QString::number(extra.adult_count);
  v["$儿童$"] = QString::number(extra.child_count);
  v["$老人$"] = QString::number(extra.elder_count);
  v["$餐具$"] = extra.tableware_amount;
  v["$合计$"] = extra.total_amount;
  v["$酒水合计$"] = extra.goods_amount;
  v["$人员合计$"] = extra.persons_amount;
  v["$锅底金额$"] = extra.hotpot_amount;
  put_prices(v, order_prices);
  put_payment(v, payment);
  return v;
}

ReceiptValues clear_table_receipt_values(const SettingsRecord& settings, const BillLabels& order,
                                         const PriceTriple& order_prices, const QDateTime& now) {
  ReceiptValues v = common_values(settings, order, ReceiptKind::ClearTable, now);
  put_bill_labels(v, order);
  put_prices(v, order_prices);
  // The amount due is the total minus the deposit. For example, total 188.00 and deposit 50.00
  // print 138.00 in both "$合计$" and "$应收金额$".
  put_unpaid_total(v, money(order.total) - money(order.deposit));
  return v;
}

ReceiptValues bill_detail_receipt_values(const SettingsRecord& settings, const BillLabels& detail,
                                         const PriceTriple& detail_prices, const QDateTime& now) {
  ReceiptValues v = common_values(settings, detail, ReceiptKind::BillDetail, now);
  put_bill_labels(v, detail);
  // Overwrites the goods label put_bill_labels just wrote: goods 30.00 plus hot pot 25.00 prints
  // 55.00.
  v["$酒水合计$"] = (money(detail.goods_amount) + money(detail.hotpot_amount)).to_text();
  put_prices(v, detail_prices);
  // Unlike the clearing, the reprint's amount due is the whole total, with no deposit taken off.
  put_unpaid_total(v, money(detail.total));
  return v;
}
