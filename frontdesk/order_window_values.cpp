/*
 * Turns an order window's current state into plain values for the payment windows: the bill's
 * label texts, the rows of an item table, and the order prices from the front-desk state. Nothing
 * is parsed, so the amounts stay exactly as the labels show them.
 */
#include "order_window_values.h"

#include <QTableView>

#include "front_desk_state.h"
#include "kit/list_view.h"
#include "table_order_window.h"
#include "ui_TableOrderWindow.h"

BillLabels order_bill_labels(const TableOrderWindow& order_window) {
  const Ui::TableOrderWindow* f = order_window.form();
  BillLabels b;
  b.table_name = order_window.windowTitle();
  b.serial = f->后结算_流水标签->text();
  b.elder_count = f->后结算_老人人数标签->text();
  b.adult_count = f->后结算_成人人数标签->text();
  b.child_count = f->后结算_儿童人数标签->text();
  b.deposit = f->后结算_押金标签->text();
  b.tableware = f->后结算_餐具合计标签->text();
  b.persons_amount = f->后结算_人员价格标签->text();
  b.goods_amount = f->后结算_酒水锅底价格标签->text();
  b.hotpot_amount = f->锅底费用标签->text();
  b.total = f->后结算_合计标签->text();
  return b;
}

// Rows run from 1 through the count inclusive. Example: a list of 3 rows with name column 2 gives
// three items, each built from columns 2, 3 and 4.
QList<ReceiptItem> list_receipt_items(QTableView* list, int name_column) {
  QList<ReceiptItem> items;
  for (int r = 1, n = list_row_count(list); r <= n; ++r)
    items.push_back(
        {list_cell(list, r, name_column), list_cell(list, r, name_column + 1), list_cell(list, r, name_column + 2)});
  return items;
}

PriceTriple order_prices() {
  const FrontDeskState& fd = front_desk_state();
  return {fd.order_elder_price, fd.order_adult_price, fd.order_child_price};
}
