#include "frontdesk/stores/table_admin.h"

#include <optional>

#include "core/state/refresh_counter.h"

namespace {

std::optional<std::int64_t> table_key(const QString& text) {
  bool ok = false;
  const std::int64_t id = text.trimmed().toLongLong(&ok);
  return ok && id > 0 ? std::optional(id) : std::nullopt;
}

TableAdminResult failed(db::Connection& conn, QString* error) {
  if (error) *error = conn.last_error();
  return TableAdminResult::Failed;
}

// Runs the write inside one transaction that first takes the change counter's row, then checks
// the name (other than the table `except`) is not taken.
template <typename Write>
TableAdminResult write_table(db::Connection& conn, const QString& name, std::int64_t except, QString* error,
                             Write write) {
  if (name.isEmpty()) return TableAdminResult::EmptyName;
  db::Transaction transaction(conn);
  if (!transaction.ok() || !bump_refresh_counter(conn)) return failed(conn, error);
  const auto same = conn.query("select 编号 from 桌台 where 桌号=? and 编号<>? limit 1 for update", {name, except});
  if (!same) return failed(conn, error);
  if (!same->empty()) return TableAdminResult::Duplicate;
  const TableAdminResult written = write();
  if (written != TableAdminResult::Done) return written;
  if (!transaction.commit()) return failed(conn, error);
  return TableAdminResult::Done;
}

}  // namespace

TableAdminResult add_table(db::Connection& conn, const QString& name, const QString& area, QString* error) {
  return write_table(conn, name, 0, error, [&] {
    return conn.run("insert into 桌台 set `桌号`=?,`区位`=?", {name, area}) ? TableAdminResult::Done
                                                                              : failed(conn, error);
  });
}

TableAdminResult modify_table(db::Connection& conn, const QString& table_id, const QString& name, const QString& area,
                              QString* error) {
  const std::optional<std::int64_t> id = table_key(table_id);
  if (!id) return name.isEmpty() ? TableAdminResult::EmptyName : TableAdminResult::NoTable;
  return write_table(conn, name, *id, error, [&] {
    switch (conn.run_guarded("update 桌台 set `桌号`=?,`区位`=? where 编号=?", {name, area, *id})) {
      case db::Outcome::Done: return TableAdminResult::Done;
      case db::Outcome::Refused: return TableAdminResult::NoTable;
      case db::Outcome::Failed:
      case db::Outcome::Unknown: break;
    }
    return failed(conn, error);
  });
}

TableAdminResult delete_table(db::Connection& conn, const QString& table_id, QString* error) {
  const std::optional<std::int64_t> id = table_key(table_id);
  if (!id) return TableAdminResult::NoTable;
  db::Transaction transaction(conn);
  if (!transaction.ok()) return failed(conn, error);
  switch (conn.run_guarded("delete from 桌台 where 编号=?", {*id})) {
    case db::Outcome::Done: break;
    case db::Outcome::Refused: return TableAdminResult::NoTable;
    case db::Outcome::Failed:
    case db::Outcome::Unknown: return failed(conn, error);
  }
  if (!bump_refresh_counter(conn) || !transaction.commit()) return failed(conn, error);
  return TableAdminResult::Done;
}
