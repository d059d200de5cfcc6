/*
 * Builds witnesses, which are closures holding a select-1 statement and its bound values. Later
 * they run on a connection and answer whether the expected row state shows, or nullopt when the
 * read fails. row_holds narrows row_holds_where to one key, and holds_condition adds the
 * per-column comparisons.
 */
#include "core/database/row_witness.h"

#include <QStringList>

namespace db {

namespace {

std::optional<bool> any_row(Connection& conn, const QString& sql, const Values& values) {
  const std::optional<Result> r = conn.query(sql, values);
  // A failed read stays unknown instead of counting as no row.
  if (!r) return std::nullopt;
  return !r->empty();
}

}  // namespace

Witness row_holds(const QString& table, const QString& key, std::int64_t id, const ColumnValues& columns) {
  return row_holds_where(table, "`" + key + "`=?", {Value::integer(id)}, columns);
}

Witness row_holds_where(const QString& table, const QString& condition, const Values& condition_values,
                        const ColumnValues& columns) {
  QString sql = "select 1 from `" + table + "` where (" + condition + ")";
  Values values = condition_values;
  if (!columns.empty()) sql += " and " + holds_condition(columns, values);
  return [sql, values](Connection& conn) { return any_row(conn, sql, values); };
}

QString holds_condition(const ColumnValues& columns, Values& values) {
  QStringList each;
  for (const auto& [column, value] : columns) {
    // <=> is null-safe, so NULL matches NULL. With binary on both sides, case and trailing blanks
    // count once the bound value is converted to gbk.
    each << "binary `" + column + "`<=>binary convert(? using gbk)";
    values.push_back(value);
  }
  return each.isEmpty() ? QStringLiteral("1") : each.join(" and ");
}

Witness row_gone(const QString& table, const QString& key, std::int64_t id) {
  const QString sql = "select 1 from `" + table + "` where `" + key + "`=?";
  return [sql, id](Connection& conn) -> std::optional<bool> {
    const std::optional<bool> there = any_row(conn, sql, {Value::integer(id)});
    if (!there) return std::nullopt;
    // The answer is inverted here, but a failed read keeps nullopt and is never taken for "gone".
    return !*there;
  };
}

}  // namespace db
