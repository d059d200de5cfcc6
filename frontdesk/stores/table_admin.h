#pragma once
#include <QString>

#include "core/database/db.h"

// Adding, renaming and deleting dining tables (桌台), without widgets. Each write is one
// transaction that raises the change counter; the counter's row also serialises the duplicate
// test of two terminals (the database has no unique key on 桌号: existing ones may hold
// duplicates), so two terminals adding one name at once make one row. A write whose answer was
// lost is read back (the row by its 编号) before it is told; `error` keeps the lost connection's.

enum class TableAdminResult {
  Done,
  EmptyName,  // no name typed
  Duplicate,  // another table already has the name
  NoTable,    // no table chosen, or it is gone
  Failed,     // the server's error, or nothing was written
  Unknown,    // the connection died after the COMMIT was sent and reading it back failed too
};

TableAdminResult add_table(db::Connection& conn, const QString& name, const QString& area, QString* error = nullptr);
// Renames the table and puts it into the area; its own name does not count as a duplicate.
TableAdminResult modify_table(db::Connection& conn, const QString& table_id, const QString& name, const QString& area,
                              QString* error = nullptr);
// Removes only the 桌台 row, whatever its state: a bill it holds stays as it is.
TableAdminResult delete_table(db::Connection& conn, const QString& table_id, QString* error = nullptr);
