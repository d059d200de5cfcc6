#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "core/database/db.h"
#include "core/database/server_run.h"
#include "frontdesk/stores/table_panel.h"

// What the order window reads and writes in the database, without widgets: the table as the
// floor shows it, the bill of a serial, new bill serials, the rewrite of an open bill and the
// opening of a table. Each write says what happened; the window shows it.

// The table with its bill's total; nullopt (and *error) when the query failed or there is no
// such table.
// *bill (when given) receives the bill row read with it (none without a bill).
std::optional<TablePanel> read_table_panel(db::Connection& conn, const QString& table_id, QString* error = nullptr,
                                           std::optional<db::Row>* bill = nullptr);

// The bill row of a serial: a result of no rows for a bill not opened yet, nullopt when the
// query failed.
std::optional<db::Result> read_bill(db::Connection& conn, const QString& serial);

// A serial for a new bill: year, month, day, hour, minute and second, each zero-padded (14 digits),
// stepping on by a second while a bill, an ordered line or a pending line already uses it, or
// a terminal holds it reserved. The new serial is reserved for this connection's terminal (by
// its alive lock) until released; the connection watches the server's runs (watch_server_runs).
// nullopt when it could not be reserved.
std::optional<QString> make_bill_serial(db::Connection& conn, const QDateTime& now = QDateTime::currentDateTime());
// Gives back this terminal's reservation of a serial that a bill or a table now holds, or whose
// order was left; false when the server refused.
bool release_bill_serial(db::Connection& conn, const QString& serial);
// Who holds a serial's reservation, read inside a transaction and locked by its key until it
// ends. A serial this terminal reserved and no longer holds was taken back as a dead terminal's
// (its order lines and their stock with it), or taken by another terminal since.
enum class SerialHold { Ours, Nobody, Another };
std::optional<SerialHold> lock_serial_reservation(db::Connection& conn, const QString& serial);

// The columns of 账单 that follow the order window, texts exactly as the window holds them.
struct BillRowTexts {
  QString serial, table_name, person_count, elder, adult, child, deposit, total, operator_name, tableware, goods,
      persons, custom_deposit, hotpot;
};

// The columns of 账单 whose texts differ between the bill as stored and as the window holds it
// now (every column without the stored one), as column and value, in one order. With `total`,
// 现金消费 counts, and whenever it is written every amount it adds up is written with it, so the
// row always adds up to its total even where another terminal changed a figure meanwhile.
std::vector<std::pair<QString, QString>> changed_bill_columns(const BillRowTexts* stored, const BillRowTexts& now,
                                                              bool total);

// Sends "update 账单 set <columns>,操作员=?,交班状态='0' where 流水=<serial> and <condition>",
// nothing when no column changed (Done). Done when a row matched, Refused when none did, Failed
// with the server's error; a lost answer is settled by what the serial's bill holds.
db::Outcome update_bill_columns(db::Connection& conn, const std::vector<std::pair<QString, QString>>& columns,
                                const QString& operator_name, const QString& serial, const QString& condition,
                                const db::Values& condition_values, QString* error = nullptr);

// Rewrites the open bill of the serial with the window's figures, only while it is not settled (a
// paid bill is rewritten by rewrite_paid_bill, which keeps what was collected). Done when the bill
// row was there, Refused when there is no such bill (not opened yet, or settled meanwhile), Failed
// with the server's error. Given the bill as stored, only the columns that differ are written
// (with the operator), and nothing is sent when none does.
db::Outcome rewrite_open_bill(db::Connection& conn, const BillRowTexts& bill, QString* error = nullptr,
                              const BillRowTexts* stored = nullptr);


// The states from which a table can be opened.
QStringList openable_table_states();

struct OpenTableRequest {
  QString table_id;
  BillRowTexts bill;
  QString band;  // the per-person prices in force, "elder-adult-child"
  QDateTime now = QDateTime::currentDateTime();
  bool reserved = false;  // the serial was reserved for this opening
};

enum class OpenTableResult {
  Opened,
  TableChanged,  // another terminal opened, reserved back or removed the table first
  SerialTaken,   // another bill or terminal already has the serial
  OrderTakenBack,  // the serial's reservation was given back: its order lines are gone
  Failed,
  Unknown,       // the COMMIT went unanswered and reading the bill back failed too
};

// Claims the table (only from a state that offers opening), inserts the bill and raises the
// change counter, all in one transaction: either everything is written or nothing is.
OpenTableResult open_table(db::Connection& conn, const OpenTableRequest& request, QString* error = nullptr);
