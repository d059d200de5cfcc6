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
  InUse,      // the table is in use, overtime or holds a bill's serial: not deleted
  Unstorable, // the name or the area has text its column cannot hold (see table_text_refusal)
  Failed,     // the server's error, or nothing was written
  Unknown,    // the connection died after the COMMIT was sent and reading it back failed too
};

// Why the typed name or area cannot be stored ("桌号含有不能保存的字符：😀"), empty when they can.
QString table_text_refusal(const QString& name, const QString& area);

inline const QString kTableInUseNotDeleted = QStringLiteral("该桌台正在使用中，请先结账或清台后再删除！");

TableAdminResult add_table(db::Connection& conn, const QString& name, const QString& area, QString* error = nullptr);
// Renames the table and puts it into the area; its own name does not count as a duplicate.
TableAdminResult modify_table(db::Connection& conn, const QString& table_id, const QString& name, const QString& area,
                              QString* error = nullptr);
// Removes only the 桌台 row. A table in use or overtime, or one that still holds a bill's serial,
// is kept: its bill, deposit and open lines are reached only through it. The state is tested in
// the DELETE itself, so a table opened by another terminal meanwhile is never deleted.
TableAdminResult delete_table(db::Connection& conn, const QString& table_id, QString* error = nullptr);
