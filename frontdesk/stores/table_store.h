#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/database/db.h"
#include "frontdesk/stores/table_states.h"

// What the floor reads and writes in the database, without widgets. Each terminal passes its
// own connection.

// The names of the floor areas (桌台分类) in the table's order; nullopt when the query failed.
std::optional<QStringList> read_table_areas(db::Connection& conn);

// One table as the floor draws it.
struct FloorTable {
  long long id = 0;   // 编号
  QString name;       // 桌号
  QString state;      // 状态, as stored
  QString open_time;  // 时间, as stored
};
// The tables of an area ordered by name; nullopt when the query failed.
std::optional<std::vector<FloorTable>> read_area_tables(db::Connection& conn, const QString& area);

// Sets the table's state, only while it still is `from` (another terminal may have been first).
// Done, Refused when the table is no longer in that state (or gone), Failed with the server's error.
db::Outcome change_table_state(db::Connection& conn, long long table_id, TableState from, TableState to);

// Marks the open tables of the list past the time limit (minutes) overtime, and overtime ones
// back under it, and raises the change counter once when any table changed. Returns the
// number of tables changed. An open time that cannot be read never marks a table. Nothing waits
// for a row another till holds: such a table keeps its state until a later call.
int mark_overtime(db::Connection& conn, const std::vector<FloorTable>& tables, long long limit, const QDateTime& now);
