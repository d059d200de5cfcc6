#pragma once
#include <QString>

#include "core/database/db.h"

// Adding, renaming and deleting dining tables (桌台), without widgets. Each write is one
// transaction that raises the change counter; the counter's row also serialises the duplicate
// test of two terminals (the database has no unique key on 桌号: existing ones may hold
// duplicates), so two terminals adding one name at once make one row.

enum class TableAdminResult {
  Done,
  EmptyName,  // no name typed
  Duplicate,  // another table already has the name
  NoTable,    // no table chosen, or it is gone
  Failed,     // the server's error
};

TableAdminResult add_table(db::Connection& conn, const QString& name, const QString& area, QString* error = nullptr);
// Renames the table and puts it into the area; its own name does not count as a duplicate.
TableAdminResult modify_table(db::Connection& conn, const QString& table_id, const QString& name, const QString& area,
                              QString* error = nullptr);
// Removes only the 桌台 row, whatever its state: a bill it holds stays as it is.
TableAdminResult delete_table(db::Connection& conn, const QString& table_id, QString* error = nullptr);
