#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "database/db.h"
#include "table_panel.h"

// What the order window reads and writes in the database, without widgets: the table as the
// floor shows it, the bill of a serial, new bill serials, the rewrite of an open bill and the
// opening of a table. Each write says what happened; the window shows it.

// The table with its bill's total; nullopt (and *error) when the query failed or there is no
// such table.
std::optional<TablePanel> read_table_panel(db::Connection& conn, const QString& table_id, QString* error = nullptr);

// The bill row of a serial: a result of no rows for a bill not opened yet, nullopt when the
// query failed.
std::optional<db::Result> read_bill(db::Connection& conn, const QString& serial);

// A serial for a new bill: year, month, day, hour, minute and second, each zero-padded (14 digits),
// stepping on by a second while a bill, an ordered line or a pending line already uses it, or
// another terminal has just made it and not written it yet (a lock its connection holds).
// nullopt when the check could not be made.
std::optional<QString> make_bill_serial(db::Connection& conn, const QDateTime& now = QDateTime::currentDateTime());
// Whether any bill, ordered line or pending line uses the serial; nullopt when the query failed.
std::optional<bool> bill_serial_taken(db::Connection& conn, const QString& serial);

// The columns of 账单 that follow the order window, texts exactly as the window holds them.
struct BillRowTexts {
  QString serial, table_name, person_count, elder, adult, child, deposit, total, operator_name, tableware, goods,
      persons, custom_deposit, hotpot;
};

// Rewrites the open bill of the serial with the window's figures, only while it is not settled (a
// paid bill is rewritten by rewrite_paid_bill, which keeps what was collected). Done when the bill
// row was there, Refused when there is no such bill (not opened yet, or settled meanwhile), Failed
// with the server's error.
db::Outcome rewrite_open_bill(db::Connection& conn, const BillRowTexts& bill, QString* error = nullptr);


// The states from which a table can be opened.
QStringList openable_table_states();

struct OpenTableRequest {
  QString table_id;
  BillRowTexts bill;
  QString band;  // the per-person prices in force, "elder-adult-child"
  QDateTime now = QDateTime::currentDateTime();
};

enum class OpenTableResult {
  Opened,
  TableChanged,  // another terminal opened, reserved back or removed the table first
  SerialTaken,   // another bill already carries the serial
  Failed,
  Unknown,       // the COMMIT went unanswered and reading the bill back failed too
};

// Claims the table (only from a state that offers opening), inserts the bill and raises the
// change counter, all in one transaction: either everything is written or nothing is.
OpenTableResult open_table(db::Connection& conn, const OpenTableRequest& request, QString* error = nullptr);
