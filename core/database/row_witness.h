#pragma once
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/database/db.h"

// Witnesses of the plain row writes (a member, goods, an account, a table, the settings row):
// what must stand in the table once the write is in, read back after its answer was lost.
namespace db {

// Columns and the values a write gave them.
using ColumnValues = std::vector<std::pair<QString, Value>>;

// The row whose `key` is `id` holds every one of these values in its text columns, byte for byte
// as the gbk table keeps them (letter case and trailing blanks count; NULL matches NULL): a
// change of case only is told apart too. `table`, `key` and the column names are ours, never
// typed text.
Witness row_holds(const QString& table, const QString& key, std::int64_t id, const ColumnValues& columns);
// The same of the row `condition` (with its values bound) picks: for writes that name their row
// by something else than a number. `condition` is ours, never typed text.
Witness row_holds_where(const QString& table, const QString& condition, const Values& condition_values,
                        const ColumnValues& columns);

// The condition that a row holds every one of these values, compared as row_holds compares them,
// with the values appended to `values`. The column names are ours.
QString holds_condition(const ColumnValues& columns, Values& values);

// No row has `id` as its `key` any more.
Witness row_gone(const QString& table, const QString& key, std::int64_t id);

// The SET list of an UPDATE giving these columns these values ("`a`=?,`b`=?"), with the values
// appended to `bound`. The column names are ours, never typed text.
template <typename Columns>
QString set_list(const Columns& columns, Values& bound) {
  QString sql;
  for (const auto& [column, value] : columns) {
    sql += (sql.isEmpty() ? "`" : ",`") + column + "`=?";
    bound.emplace_back(value);
  }
  return sql;
}

// A store's own result of a write that failed: Unknown when the server may have applied it (its
// answer was lost), else Failed.
template <typename Result>
Result failure(const Connection& conn) {
  return conn.outcome_unknown() ? Result::Unknown : Result::Failed;
}

// A write's result with an Unknown one settled by reading the witness back: Done when it shows
// the write, Failed when it surely shows none, still Unknown when it cannot be read. For
// db::Outcome and for the stores' own results, which name these three alike.
template <typename Result>
Result settled(Connection& conn, Result result, const Witness& witness) {
  if (result != Result::Unknown) return result;
  switch (resolve_unknown(conn, witness)) {
    case Outcome::Done: return Result::Done;
    case Outcome::Unknown: return Result::Unknown;
    case Outcome::Failed:
    case Outcome::Refused: break;
  }
  return Result::Failed;
}

// The same, telling in `*error` (when given) the error that lost the answer while the result
// stays Unknown or turns Failed, and nothing once it shows Done. A result that was not Unknown
// keeps the error it was told with.
template <typename Result>
Result settled(Connection& conn, Result result, const Witness& witness, QString* error) {
  if (result != Result::Unknown) return result;
  result = settled(conn, result, witness);
  if (error) *error = result == Result::Done ? QString() : conn.last_error();
  return result;
}

}  // namespace db
