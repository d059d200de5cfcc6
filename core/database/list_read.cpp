/*
 * Builds a select of distinct backquoted columns from a backquoted table plus the caller's tail,
 * and has the connection lay the rows out under the given columns.
 */
#include "core/database/list_read.h"

namespace db {

namespace {

QString quoted_name(const QString& name) {
  QString doubled = name;
  doubled.replace('`', "``");
  return '`' + doubled + '`';
}

}  // namespace

std::optional<TextTable> read_list(Connection& conn, const QString& table, const QStringList& columns,
                                   const QString& tail, const Values& values) {
  QStringList selected;
  for (const QString& column : columns)
    if (!column.isEmpty() && !selected.contains(quoted_name(column))) selected << quoted_name(column);
  // When no name is usable, selecting the constant 1 keeps the statement valid.
  if (selected.isEmpty()) selected << "1";
  QString sql = "select " + selected.join(',') + " from " + quoted_name(table);
  if (!tail.isEmpty()) sql += ' ' + tail;
  return conn.query_table(sql, values, columns);
}

}  // namespace db
