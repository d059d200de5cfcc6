#pragma once
#include <QString>
#include <QStringList>

#include <optional>

#include "core/database/db.h"

namespace db {

// What a read of one row found: the row, no such row, or nothing known because the read failed.
// A failed read is never taken for a missing row (a member "not found" while the server is away).
template <class T>
struct Lookup {
  bool failed = false;
  std::optional<T> found;  // empty while !failed: there is no such row
  static Lookup failure() { return {true, std::nullopt}; }
};

// The named columns of the rows of `table` that `tail` (a store's own where / order by, with "?"
// marks for the values) picks, held flat as lists show them; nullopt when the read failed. The
// names are the code's own column lists, never typed text; an empty name reads as an empty column.
std::optional<TextTable> read_list(Connection& conn, const QString& table, const QStringList& columns,
                                   const QString& tail = {}, const Values& values = {});

}  // namespace db
