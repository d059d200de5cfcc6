#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "core/database/db.h"

// The two small lookup tables of the settings window: category values (分类: goods units, goods
// types, member types ...) and hot-pot bases (锅底: a name and a price).

enum class LookupChange {
  Done,
  EmptyName,
  EmptyClass,  // no class chosen for a category value
  EmptyPrice,  // a base without a price
  BadPrice,    // a base price that is not a non-negative amount
  NameTaken,   // the name exists already (category values: in any class)
  Unstorable,  // a text its column cannot hold; nothing was sent (the *_text_refusal says which)
  Failed,      // the server refused, or the row was gone
  Unknown,     // the connection died after the write was sent and reading it back failed too
};

// Every write whose answer was lost is read back (the row by its id) before it is told.

// Why the typed texts cannot be stored ("类型名称含有不能保存的字符：😀"), empty when they can.
QString category_text_refusal(const QString& name, const QString& category_class);
QString hotpot_text_refusal(const QString& name, const QString& price);

LookupChange add_category_value(db::Connection& connection, const QString& name, const QString& category_class);
LookupChange modify_category_value(db::Connection& connection, std::int64_t id, const QString& name,
                                   const QString& category_class);
LookupChange delete_category_value(db::Connection& connection, std::int64_t id);

LookupChange add_hotpot_base(db::Connection& connection, const QString& name, const QString& price);
LookupChange modify_hotpot_base(db::Connection& connection, std::int64_t id, const QString& name, const QString& price);
LookupChange delete_hotpot_base(db::Connection& connection, std::int64_t id);

// The category classes (大类.类), in stored order; nullopt when the read failed.
std::optional<QStringList> read_category_classes(db::Connection& connection);
// The values of a class for the settings list: id, 名称, 类型; nullopt when the read failed.
std::optional<db::TextTable> read_category_value_list(db::Connection& connection, const QString& category_class);
// Every hot-pot base for the settings list: id, 锅底, 价格; nullopt when the read failed.
std::optional<db::TextTable> read_hotpot_base_list(db::Connection& connection);

// Whether any table is in use or overtime; nullopt when the query failed.
std::optional<bool> any_table_open(db::Connection& connection);
