#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Receipt templates: free text in which a word between two "$" signs is a placeholder. Filling
// never changes the template; each receipt fills a fresh copy.

// The four receipts; each has its template, its value table and its fill order.
enum class ReceiptKind { Checkout, SecondPay, ClearTable, BillDetail };

// The 22 placeholders, in the order the template editor offers them.
const QStringList& receipt_placeholder_list();

// The order in which a receipt's placeholders are replaced. A value that contains a placeholder
// of a later turn is filled again in that turn.
const QStringList& receipt_fill_order(ReceiptKind kind);

// Placeholder ("$店名$") -> value. A placeholder without a value is replaced by the empty text.
using ReceiptValues = QHash<QString, QString>;

// A copy of the template with every placeholder of the kind's order replaced, one placeholder
// after the other, letters compared without regard to case. Other text, unknown placeholders
// and a lone "$" stay as they are.
QString fill_receipt_template(const QString& template_text, const ReceiptValues& values, ReceiptKind kind);

// One row of an item list as the window shows it.
struct ReceiptItem {
  QString name;
  QString quantity;
  QString amount;
};

// The value of "$报表$": per row its name, six blanks, its quantity, five blanks, its amount and
// the line end ("元" and CR LF, except on the reprint: CR LF alone). Nothing is padded or cut.
QString receipt_item_lines(const QList<ReceiptItem>& items, ReceiptKind kind);

// How many copies the print options (设置.打印, six fields joined by "|") ask for this receipt:
// fields 1-2 for the checkout, 3-4 for the second consumption, 5-6 for the clearing. None unless
// there are six fields and the switch field is exactly "是"; the count is cut towards zero and
// capped at kMaxReceiptCopies. The reprint is not governed by the options: always one.
int receipt_copies(const QString& print_settings, ReceiptKind kind);

constexpr int kMaxReceiptCopies = 99;
