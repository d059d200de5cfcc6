/*
 * Turns the order window's labels and lists into values for the windows it opens.
 * list_receipt_items walks rows 1 to list_row_count and takes three neighbouring cells, so name
 * column 2 reads columns 2, 3 and 4. An empty list gives no items.
 */
#include "frontdesk/order_window/order_window_values.h"

#include <QTableView>

#include "core/kit/list_view.h"
#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/stores/front_desk_state.h"
#include "ui_TableOrderWindow.h"

BillLabels order_bill_labels(const TableOrderWindow& order_window) {
  return form_bill_labels(*order_window.form(), order_window.windowTitle());
}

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
