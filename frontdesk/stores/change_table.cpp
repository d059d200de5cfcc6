/*
 * Reads the areas and tables for the change-table window, decides which area and area buttons an
 * operator may use, and moves a party from one table to another. The move runs in one transaction
 * of guarded updates: it claims the free target, frees the source, renames the bill and shift
 * rows, and raises the refresh counter. move_table reruns the attempt on conflicts. When the
 * outcome is unknown, it checks the tables through the moved witness.
 */
#include "frontdesk/stores/change_table.h"

#include "core/state/refresh_counter.h"

namespace {

const char* const kSuperAdministrator = "超级管理员";
// The time text a freed table gets. It also stands in for a source table with no open time.
const char* const kFreeTableTime = "100年1月1日";

std::optional<std::vector<TableIcon>> read_icons(db::Connection& conn, const QString& sql, const db::Values& values) {
  const auto rows = conn.query_texts(sql, values, {"编号", "桌号"});
  if (!rows) return std::nullopt;
  std::vector<TableIcon> icons;
  icons.reserve(rows->size());
  // Columns come back in the order requested: 编号 is parsed to an integer (a non-numeric text gives
  // 0) and 桌号 is taken as the name.
  for (const QStringList& row : *rows) icons.push_back({row[0].toLongLong(), row[1]});
  return icons;
}

}  // namespace

std::optional<QStringList> read_area_names(db::Connection& conn) {
  const auto rows = conn.query_texts("select * from `桌台分类` ", {}, {"分类"});
  if (!rows) return std::nullopt;
  QStringList names;
  for (const QStringList& row : *rows) names << row[0];
  return names;
}

std::optional<std::vector<TableIcon>> read_free_tables(db::Connection& conn, const QString& area) {
  return read_icons(conn, "SELECT * FROM `桌台` WHERE `区位` = ? AND `状态` = ? order by 桌号 asc", {area, kTableFree});
}

std::optional<std::vector<TableIcon>> read_area_table_icons(db::Connection& conn, const QString& area) {
  return read_icons(conn, "SELECT * FROM `桌台` WHERE `区位` = ? order by 桌号 asc", {area});
}

QString change_table_area(const QString& role, const QString& chosen_area, const QString& user_area) {
  // Only the exact role text "超级管理员" may choose another area.
  return role == kSuperAdministrator ? chosen_area : user_area;
}

std::vector<int> closed_area_buttons(const QString& role, const QString& user_area) {
  if (role == kSuperAdministrator) return {};
  // Example: an operator of "二区" gets buttons 1 and 3 closed. Any other area or role closes none.
  if (user_area == "一区") return {2, 3};
  if (user_area == "二区") return {1, 3};
  if (user_area == "三区") return {1, 2};
  return {};
}

namespace {

db::Outcome move_table_once(db::Connection& conn, const MoveTableRequest& request, QString* error) {
  const auto fail = [&](db::Outcome outcome, const QString& why) {
    if (error) *error = why;
    return outcome;
  };
  const TablePanel& from = request.from;
  bool from_ok = false, to_ok = false;
  const std::int64_t from_id = from.id.trimmed().toLongLong(&from_ok);
  const std::int64_t to_id = request.to_id.trimmed().toLongLong(&to_ok);
  // Ids that don't parse, or a move onto the same table, are refused before any transaction opens.
  if (!from_ok || !to_ok || from_id == to_id) return fail(db::Outcome::Refused, "桌台编号无效");
  const QString open_time = from.open_time.isEmpty() ? QString(kFreeTableTime) : from.open_time;

  db::Transaction transaction(conn);
  if (!transaction.ok()) return fail(db::Outcome::Failed, conn.last_error());
  // The target first: of two terminals moving onto one table, the second waits here and then
  // finds it taken.
  db::Outcome o = conn.run_guarded("update 桌台 set 流水=?,时间=?,状态=? where 编号=? and 状态=?",
                                   {from.serial, open_time, from.state, to_id, kTableFree});
  if (o != db::Outcome::Done) return fail(o, o == db::Outcome::Refused ? "目标桌台已被其他收银台使用" : conn.last_error());
  // A source with no serial is freed only while it is still out of service with an empty serial.
  // Otherwise it is freed only while it still holds the moved serial.
  o = from.serial.isEmpty()
          ? conn.run_guarded("update 桌台 set 状态=?,流水='',时间=? where 编号=? and 状态=? and 流水=''",
                             {kTableFree, kFreeTableTime, from_id, kTableDisabled})
          : conn.run_guarded("update 桌台 set 状态=?,流水='',时间=? where 编号=? and 流水=?",
                             {kTableFree, kFreeTableTime, from_id, from.serial});
  if (o != db::Outcome::Done) return fail(o, o == db::Outcome::Refused ? "原桌台已被其他收银台更改" : conn.last_error());
  // An empty serial would match every row without one.
  if (!from.serial.isEmpty() && (!conn.run("update 账单 set 桌号=? where 流水=?", {request.to_name, from.serial}) ||
                                 !conn.run("update 交班 set 桌号=? where 流水=?", {request.to_name, from.serial})))
    return fail(db::Outcome::Failed, conn.last_error());
  // Raised inside the same transaction, so other terminals see the new counter only together with
  // the committed move.
  if (!bump_refresh_counter(conn)) return fail(db::Outcome::Failed, conn.last_error());
  // A failed commit reports the connection's own failure outcome, not a fixed one.
  if (!transaction.commit()) return fail(conn.failure(), conn.last_error());
  return db::Outcome::Done;
}

// A move is in the books when the target holds the party (its serial and state) and the source
// is free.
db::Witness moved(const MoveTableRequest& request) {
  return [request](db::Connection& conn) -> std::optional<bool> {
    // The target row must carry the party's serial and state, and the source row must be free with
    // an empty serial. Two rows found means the move took effect.
    const auto r = conn.query("select 编号 from 桌台 where (编号=? and 流水=? and 状态=?) or (编号=? and 状态=? and 流水='')",
                              {request.to_id.trimmed().toLongLong(), request.from.serial, request.from.state,
                               request.from.id.trimmed().toLongLong(), kTableFree});
    // A failed check query leaves the outcome undecided.
    if (!r) return std::nullopt;
    return r->size() == 2;
  };
}

}  // namespace

db::Outcome move_table(db::Connection& conn, const MoveTableRequest& request, QString* error) {
  // Each retry reruns the whole transaction and overwrites `error` with that attempt's reason.
  const db::Outcome o = db::retry_conflicts(conn, [&] { return move_table_once(conn, request, error); });
  // An unknown outcome, such as a lost commit reply, is settled by looking at the tables through
  // the witness.
  return o == db::Outcome::Unknown ? db::resolve_unknown(conn, moved(request)) : o;
}
