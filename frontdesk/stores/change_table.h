#pragma once
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/database/db.h"
#include "frontdesk/stores/table_panel.h"

// Moving a party to a free table, without widgets.

// A table as an icon list shows it: its key and its name.
struct TableIcon {
  long long id = 0;  // 编号
  QString name;      // 桌号
};

// The names of the areas (桌台分类) in stored order; nullopt when the query failed.
std::optional<QStringList> read_area_names(db::Connection& conn);
// The free tables (虚席以待) of an area ordered by name; nullopt when the query failed.
std::optional<std::vector<TableIcon>> read_free_tables(db::Connection& conn, const QString& area);
// Every table of an area, whatever its state, ordered by name; nullopt when the query failed.
std::optional<std::vector<TableIcon>> read_area_table_icons(db::Connection& conn, const QString& area);

// The area whose free tables the window lists: the chosen one for the super administrator, the
// operator's own otherwise.
QString change_table_area(const QString& role, const QString& chosen_area, const QString& user_area);
// The positions (from 1) of the area buttons an operator of "一区", "二区" or "三区" may not use.
std::vector<int> closed_area_buttons(const QString& role, const QString& user_area);

struct MoveTableRequest {
  TablePanel from;  // the table as the floor showed it: id, serial, open time, state
  QString to_id;    // 桌台.编号 of the free table chosen
  QString to_name;  // its 桌号
};

// Moves the party in one transaction: claims the target only while it is still free, frees the
// source only while it still holds this serial (a table out of service without a serial only
// while it still is so), renames the serial's bill and shift rows, raises the change counter.
// Refused with nothing changed when another terminal took the target or changed the source.
db::Outcome move_table(db::Connection& conn, const MoveTableRequest& request, QString* error = nullptr);
