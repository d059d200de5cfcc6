#pragma once
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/database/db.h"

// Brings an older database up to the schema the program expects; harmless when up to date.
// Returns the server's errors other than "already there", one a line (empty when none).
QString upgrade_schema(db::Connection* conn);

// True when the column was added now (the ALTER fails when it already exists).
// What one run of the upgrade knows: the tables and "table.column"s already there (empty when
// unknown) and the failures other than "already there".
struct UpgradeLog {
  QSet<QString> existing;
  QSet<QString> indexes;  // "table(a,b)" for the leading columns of every index
  QStringList errors;
};

bool add_column_if_missing(db::Connection* conn, const QString& table, const QString& column, const QString& type,
                           int length, UpgradeLog* log = nullptr);
// True when the table was created now.
bool create_table_with_id(db::Connection* conn, const QString& table, UpgradeLog* log = nullptr);
// True when the index was added now: only where no index of the table starts with these columns.
bool add_index_if_missing(db::Connection* conn, const QString& table, const QString& name, const QStringList& columns,
                          UpgradeLog* log = nullptr);
