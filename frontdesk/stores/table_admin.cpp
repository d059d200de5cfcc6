/*
 * Adds, renames and deletes 桌台 rows. Adding and renaming pass through write_table: it checks the
 * name and area before anything is sent, raises the change counter, tests the name for a duplicate
 * under a lock and only then runs the caller's write and commits. Deleting tests the table's state
 * in the DELETE itself and reads the row back to explain a refusal. Each public call hands its
 * result to db::settled with a witness of what a committed write leaves behind.
 */
#include "frontdesk/stores/table_admin.h"

#include <optional>

#include "core/database/row_witness.h"
#include "core/state/refresh_counter.h"
#include "frontdesk/stores/table_panel.h"
#include "stored_text.h"

namespace {

// Only a positive number is a key: "0", "-3" and "abc" all give nullopt.
std::optional<std::int64_t> table_key(const QString& text) {
  bool ok = false;
  const std::int64_t id = text.trimmed().toLongLong(&ok);
  return ok && id > 0 ? std::optional(id) : std::nullopt;
}

// Keeps the connection's error in *error and lets db::failure pick the result from the
// connection's state.
TableAdminResult failed(db::Connection& conn, QString* error) {
  if (error) *error = conn.last_error();
  return db::failure<TableAdminResult>(conn);
}

// Runs the write inside one transaction that first takes the change counter's row, then checks
// the name (other than the table `except`) is not taken.
template <typename Write>
TableAdminResult write_table(db::Connection& conn, const QString& name, const QString& area, std::int64_t except,
                             QString* error, Write write) {
  if (name.isEmpty()) return TableAdminResult::EmptyName;
  if (!table_text_refusal(name, area).isEmpty()) return TableAdminResult::Unstorable;
  db::Transaction transaction(conn);
  // The counter's row is taken before the name test. A second terminal writing the same name waits
  // here, so the first terminal's row is committed before the second one tests.
  if (!transaction.ok() || !bump_refresh_counter(conn)) return failed(conn, error);
  // add passes 0 as except, so every existing row counts. modify passes its own 编号, so a table
  // keeping its own name is not a duplicate.
  const auto same = conn.query("select 编号 from 桌台 where 桌号=? and 编号<>? limit 1 for update", {name, except});
  if (!same) return failed(conn, error);
  if (!same->empty()) return TableAdminResult::Duplicate;
  const TableAdminResult written = write();
  // A write that refuses or fails returns before the commit.
  if (written != TableAdminResult::Done) return written;
  if (!transaction.commit()) return failed(conn, error);
  return TableAdminResult::Done;
}

TableAdminResult delete_table_once(db::Connection& conn, std::int64_t id, QString* error) {
  db::Transaction transaction(conn);
  if (!transaction.ok()) return failed(conn, error);
  switch (conn.run_guarded("delete from 桌台 where 编号=? and 状态 not in (?,?) and ifnull(流水,'')=''",
                           {id, kTableInUse, kTableOvertime})) {
    case db::Outcome::Done: break;
    case db::Outcome::Refused: {
      // Matched nothing: the row is gone, or it is kept because it is in use.
      const auto row = conn.query("select 编号 from 桌台 where 编号=?", {id});
      if (!row) return failed(conn, error);
      return row->empty() ? TableAdminResult::NoTable : TableAdminResult::InUse;
    }
    case db::Outcome::Failed:
    case db::Outcome::Unknown: return failed(conn, error);
  }
  // The counter is raised only after a row was actually deleted.
  if (!bump_refresh_counter(conn) || !transaction.commit()) return failed(conn, error);
  return TableAdminResult::Done;
}

}  // namespace

QString table_text_refusal(const QString& name, const QString& area) {
  // 桌号 and 区位 are VARCHAR(50).
  return text_refusal({{"桌号", name, 50}, {"区域", area, 50}});
}

TableAdminResult add_table(db::Connection& conn, const QString& name, const QString& area, QString* error) {
  std::int64_t row = 0;
  const TableAdminResult result = write_table(conn, name, area, 0, error, [&] {
    if (!conn.run("insert into 桌台 set `桌号`=?,`区位`=?", {name, area})) return failed(conn, error);
    // The new 编号 is kept for the read-back witness. It stays 0 when the insert did not run.
    row = static_cast<std::int64_t>(conn.insert_id());
    return TableAdminResult::Done;
  });
  return db::settled(conn, result, db::row_holds("桌台", "编号", row, {{"桌号", name}}), error);
}

TableAdminResult modify_table(db::Connection& conn, const QString& table_id, const QString& name, const QString& area,
                              QString* error) {
  const std::optional<std::int64_t> id = table_key(table_id);
  // An unusable key with an empty name is reported as EmptyName rather than NoTable.
  if (!id) return name.isEmpty() ? TableAdminResult::EmptyName : TableAdminResult::NoTable;
  const TableAdminResult result = write_table(conn, name, area, *id, error, [&] {
    switch (conn.run_guarded("update 桌台 set `桌号`=?,`区位`=? where 编号=?", {name, area, *id})) {
      case db::Outcome::Done: return TableAdminResult::Done;
      case db::Outcome::Refused: return TableAdminResult::NoTable;
      case db::Outcome::Failed:
      case db::Outcome::Unknown: break;
    }
    return failed(conn, error);
  });
  // The read-back matches both name and area, so only the full rename counts as committed.
  return db::settled(conn, result, db::row_holds("桌台", "编号", *id, {{"桌号", name}, {"区位", area}}), error);
}

TableAdminResult delete_table(db::Connection& conn, const QString& table_id, QString* error) {
  const std::optional<std::int64_t> id = table_key(table_id);
  if (!id) return TableAdminResult::NoTable;
  return db::settled(conn, delete_table_once(conn, *id, error), db::row_gone("桌台", "编号", *id), error);
}
