#pragma once
#include <QList>

#include "receipt/receipt_values.h"

class QTableView;
class TableOrderWindow;

// The order window's bill summary as values, for the windows it opens: title, serial, counts and
// amounts as its labels show them (no items).
BillLabels order_bill_labels(const TableOrderWindow& order_window);
// The rows of an item list as receipt items, from the column of the name (from 1): name,
// quantity and amount are that column and the two after it.
QList<ReceiptItem> list_receipt_items(QTableView* list, int name_column);
// The prices the party is charged (order_*_price of the front desk state).
PriceTriple order_prices();
