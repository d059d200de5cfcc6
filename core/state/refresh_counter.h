#pragma once
#include <QString>

#include <optional>

namespace db {
class Connection;
}

// The change counter (刷新, row id 1) through which terminals learn of each other's changes of
// tables and bills. It runs 1, 2, ... 100, then 1 again.

// Raises the counter in one statement, so two terminals bumping at once both count; a value of
// 100 or more (or no number at all) starts again at 1. False when the statement failed; inside a
// transaction it is sent with the transaction's next statement and fails with that one.
bool bump_refresh_counter(db::Connection& connection);
// The same at once, outside a transaction, refused (false) without waiting while another
// session holds the counter: for a raise that may as well come later.
bool bump_refresh_counter_unless_held(db::Connection& connection);
// The same as bump_refresh_counter on the program's connection; failures are not reported.
void bump_refresh_counter();

// The counter's text; empty when there is no row, nullopt when the query failed.
// With claim_lock the same statement takes the terminal's alive lock when nobody holds it.
std::optional<QString> read_refresh_marker(db::Connection& connection, bool claim_lock = false);
