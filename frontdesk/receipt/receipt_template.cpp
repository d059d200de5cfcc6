/*
 * Turns a receipt template into printed text. The fill order for each kind decides the order in
 * which placeholders are replaced in a copy of the template, and each missing value is replaced
 * with empty text. receipt_item_lines builds the value of "$报表$", and receipt_copies reads the
 * print options to say how many copies to print.
 */
#include "frontdesk/receipt/receipt_template.h"

#include <cmath>

#include "helpers.h"

const QStringList& receipt_placeholder_list() {
  // Static, so the returned reference stays valid for the life of the program and no caller
  // rebuilds the 22-entry list.
  static const QStringList kList = {
      "$店名$",     "$编号$",     "$日期$",     "$桌号$",     "$人数$",     "$老人$",
      "$成人$",     "$儿童$",     "$餐具$",     "$押金$",     "$酒水合计$", "$报表$",
      "$合计$",     "$老人价格$", "$成人价格$", "$儿童价格$", "$人员合计$", "$订餐电话$",
      "$锅底金额$", "$找零金额$", "$应收金额$", "$实收金额$"};
  return kList;
}

// Both lists hold the same 22 placeholders. In the checkout list, "$锅底金额$", "$找零金额$", "$应收金额$" and
// "$实收金额$" come straight after "$报表$" and before the three prices. A placeholder written inside an
// earlier value is replaced in its own later turn.
const QStringList& receipt_fill_order(ReceiptKind kind) {
  // The checkout fills the four payment amounts before the prices; the others after.
  static const QStringList kCheckout = {
      "$店名$",     "$桌号$",     "$押金$",     "$人数$",     "$编号$",     "$日期$",
      "$成人$",     "$儿童$",     "$老人$",     "$餐具$",     "$合计$",     "$酒水合计$",
      "$报表$",     "$锅底金额$", "$找零金额$", "$应收金额$", "$实收金额$", "$老人价格$",
      "$成人价格$", "$儿童价格$", "$人员合计$", "$订餐电话$"};
  static const QStringList kOthers = {
      "$店名$",     "$桌号$",     "$押金$",     "$人数$",     "$编号$",     "$日期$",
      "$成人$",     "$儿童$",     "$老人$",     "$餐具$",     "$合计$",     "$酒水合计$",
      "$报表$",     "$老人价格$", "$成人价格$", "$儿童价格$", "$人员合计$", "$订餐电话$",
      "$锅底金额$", "$找零金额$", "$应收金额$", "$实收金额$"};
  return kind == ReceiptKind::Checkout ? kCheckout : kOthers;
}

QString fill_receipt_template(const QString& template_text, const ReceiptValues& values, ReceiptKind kind) {
  QString filled = template_text;
  for (const QString& placeholder : receipt_fill_order(kind))
    filled.replace(placeholder, values.value(placeholder), Qt::CaseInsensitive);
  return filled;
}

QString receipt_item_lines(const QList<ReceiptItem>& items, ReceiptKind kind) {
  // The reprint drops "元", so the same rows print without the currency sign.
  const QString line_end = kind == ReceiptKind::BillDetail ? QStringLiteral("\r\n") : QStringLiteral("元\r\n");
  QString lines;
  for (const ReceiptItem& item : items)
    lines += item.name + QString(6, ' ') + item.quantity + QString(5, ' ') + item.amount + line_end;
  return lines;
}

int receipt_copies(const QString& print_settings, ReceiptKind kind) {
  if (kind == ReceiptKind::BillDetail) return 1;
  const QStringList fields = print_settings.split('|');
  if (fields.size() < 6) return 0;
  // Index of the switch field: 0, 2 or 4. Its count is the field right after it.
  const int pair = kind == ReceiptKind::Checkout ? 0 : kind == ReceiptKind::SecondPay ? 2 : 4;
  if (fields[pair] != QStringLiteral("是")) return 0;
  // Example: options "是|2|否|1|是|3.7" for the clearing give fields[4] "是" and 3.7, which is cut to
  // 3 copies.
  const double n = std::trunc(text_to_number(fields[pair + 1]));
  // Written as a negation so that NaN, zero and negative counts all give no copies.
  if (!(n >= 1)) return 0;
  return n > kMaxReceiptCopies ? kMaxReceiptCopies : static_cast<int>(n);
}
