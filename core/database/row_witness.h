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

// No row has `id` as its `key` any more.
Witness row_gone(const QString& table, const QString& key, std::int64_t id);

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

}  // namespace db
