#pragma once
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/database/db.h"

// Connection values of the shop's database. The port and the database name can be overridden
// by BUFFETPOS_DB_PORT and BUFFETPOS_DB_NAME, which only the tests set.
db::ConnectParams database_params(const QString& host);

// The program's connection values with the host of ip.ini; safe off the window thread.
db::ConnectParams program_connect_params();

// (Re)opens state().db_connection with the host of ip.ini (created with 127.0.0.1 when
// missing), in place when it exists, then brings the schema up to date. Returns the upgrade's
// errors (empty when none).
QString connect_and_upgrade_db();
// True when the program has a connection whose last (re)connect succeeded.
bool program_connection_open();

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

// Runs one statement on the shared connection; false when there is none or it failed.
bool execute_sql(const QString& sql);

// The second-consumption receipt template a database gets when its column is new.
QString default_second_consumption_template();
