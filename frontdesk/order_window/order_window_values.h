#pragma once
#include <QLabel>
#include <QList>
#include <QString>

#include "frontdesk/receipt/receipt_values.h"

class QTableView;
class TableOrderWindow;

// A bill's summary as its labels show it: the order window and the bill detail window name their
// labels alike. Title, serial, counts and amounts; no items.
template <typename Form>
BillLabels form_bill_labels(const Form& f, const QString& title) {
  BillLabels b;
  b.table_name = title;
  b.serial = f.后结算_流水标签->text();
  b.elder_count = f.后结算_老人人数标签->text();
  b.adult_count = f.后结算_成人人数标签->text();
  b.child_count = f.后结算_儿童人数标签->text();
  b.deposit = f.后结算_押金标签->text();
  b.tableware = f.后结算_餐具合计标签->text();
  b.persons_amount = f.后结算_人员价格标签->text();
  b.goods_amount = f.后结算_酒水锅底价格标签->text();
  b.hotpot_amount = f.锅底费用标签->text();
  b.total = f.后结算_合计标签->text();
  return b;
}

// The order window's bill summary as values, for the windows it opens (no items).
BillLabels order_bill_labels(const TableOrderWindow& order_window);
// The rows of an item list as receipt items, from the column of the name (from 1): name,
// quantity and amount are that column and the two after it.
QList<ReceiptItem> list_receipt_items(QTableView* list, int name_column);
// The prices the party is charged (order_*_price of the front desk state).
PriceTriple order_prices();
