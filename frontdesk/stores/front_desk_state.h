#pragma once
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/database/db.h"
#include "core/state/program_state.h"
#include "frontdesk/stores/table_panel.h"
#include "receipt_printer.h"

// The front desk's part of the program state: floor view, order window, checkout, second
// consumption and change table.
struct FrontDeskState : SubsystemState {
  // Floor view and table administration.
  QString floor_area;
  QString selected_table_id;
  // The clicked table as the state panel shows it; the order window and the windows it opens
  // work on this snapshot, and leaving the order window writes the new total back into it.
  TablePanel floor_panel;
  // The bill row read with floor_panel, and when (ms of a monotonic clock): the order window
  // opened at once after the click takes it instead of reading it again.
  std::optional<db::Row> floor_bill;
  qint64 floor_bill_read_ms = 0;
  QString admin_table_id;
  QString admin_area;

  // Table order window: the party and its prices as shown.
  QStringList order_band_prices;
  QString order_elder_amount, order_elder_price, order_adult_amount, order_adult_price, order_child_amount,
      order_child_price, order_person_count, order_persons_amount, order_custom_deposit;
  QStringList order_hotpot_settings;
  int opened_elder_count = 0, opened_adult_count = 0, opened_child_count = 0, opened_person_count = 0;
  QString extra_elder_amount, extra_adult_amount, extra_child_amount, extra_tableware_amount, extra_deposit_amount,
      extra_hotpot_amount, extra_total_amount, extra_goods_amount, extra_persons_amount;
  int extra_adult_count = 0, extra_elder_count = 0, extra_child_count = 0;

  // Checkout, second consumption and receipts.
  QStringList receipt_placeholders;
  std::unique_ptr<ReceiptPrinter> receipt_printer;  // made on first use; tests put a recording one
  QString checkout_member_id, checkout_member_visits;
  QString second_pay_member_visits, second_pay_member_id;
};

// How long after the click the order window takes the bill read with the table: a double-click's
// first click, not a panel looked at minutes ago.
constexpr qint64 kFloorBillFreshMs = 2000;

// Keeps the bill row read with the floor's snapshot of the table (none for a free table).
void keep_floor_bill(std::optional<db::Row> bill);
// Whether the bill kept last was read less than `ms` ago.
bool floor_bill_read_within(qint64 ms);

// The one instance, made on first use inside the program state.
FrontDeskState& front_desk_state();
