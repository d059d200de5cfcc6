#pragma once
#include <QString>

#include <optional>

#include "core/database/db.h"
#include "frontdesk/stores/order_store.h"
#include "frontdesk/stores/table_panel.h"
#include "load_shop.h"

// The load's part on paid bills: the check that each settled bill holds what its shift rows took,
// and the order window of a pay-first table left open across other terminals' payments and
// clearings, then recalculated.
namespace load {

// Every settled bill's 现金消费 equals its shift rows (incomes less expenses: collect, second
// payments, goods given back, the deposit returned), and no such row stands without a settled bill.
InvariantResult check_bill_takings(const db::Result& bills, const db::Result& shift);

// A pay-first order window as a terminal loaded it, with one more adult added, left open.
struct OpenOrderWindow {
  QString table_id;
  BillRowTexts bill;
  int operations_left = 0;  // this terminal's operations until it is recalculated
};

// Loads the window of an open pay-first table from its bill; nullopt when the bill cannot be read.
std::optional<OpenOrderWindow> leave_order_window_open(db::Connection& conn, const TablePanel& table, int operations);

// The window's recalculation: the paid-bill rewrite of the order window. Done only while its
// table still holds the bill open; Refused once another terminal cleared or moved it.
db::Outcome recalculate_order_window(db::Connection& conn, const OpenOrderWindow& window, QString* error);

}  // namespace load
