#include "frontdesk/stores/table_store.h"

#include "core/state/refresh_counter.h"

std::optional<QStringList> read_table_areas(db::Connection& conn) {
  const auto rows = conn.query_texts("select 分类 from `桌台分类`", {}, {"分类"});
  if (!rows) return std::nullopt;
  QStringList areas;
  areas.reserve(static_cast<int>(rows->size()));
  for (const QStringList& row : *rows) areas << row.front();
  return areas;
}

std::optional<std::vector<FloorTable>> read_area_tables(db::Connection& conn, const QString& area) {
  const auto rows = conn.query_texts("select 编号,桌号,状态,时间 from `桌台` where `区位`=? order by 桌号 asc", {area},
                                     {"编号", "桌号", "状态", "时间"});
  if (!rows) return std::nullopt;
  std::vector<FloorTable> tables;
  tables.reserve(rows->size());
  for (const QStringList& row : *rows) tables.push_back({row[0].toLongLong(), row[1], row[2], row[3]});
  return tables;
}

namespace {
const char* const kChangeState = "update 桌台 set 状态=? where 编号=? and 状态=?";
}  // namespace

db::Outcome change_table_state(db::Connection& conn, long long table_id, TableState from, TableState to) {
  const db::Outcome o = conn.run_guarded(kChangeState, {table_state_text(to), table_id, table_state_text(from)});
  if (o != db::Outcome::Unknown) return o;
  return db::resolve_unknown(conn, [&](db::Connection& c) -> std::optional<bool> {
    const auto r = c.query("select 1 from 桌台 where 编号=? and 状态=?", {table_id, table_state_text(to)});
    if (!r) return std::nullopt;
    return !r->empty();
  });
}

int mark_overtime(db::Connection& conn, const std::vector<FloorTable>& tables, long long limit, const QDateTime& now) {
  int changed = 0;
  for (const FloorTable& t : tables) {
    const auto state = table_state_from_text(t.state);
    if (!state || !table_is_open(*state)) continue;
    const auto opened = parse_open_time(t.open_time);
    if (!opened) continue;
    const auto to = overtime_change(*state, elapsed_minutes(*opened, now), limit);
    // Only the display follows the flip: a table another till holds (or a flip whose answer was
    // lost) is left as it is, and the next redraw, which reads the state anew, tries again. The
    // floor never waits for another till's lock.
    if (to && conn.run_guarded(db::without_lock_wait(kChangeState),
                               {table_state_text(*to), t.id, table_state_text(*state)}) == db::Outcome::Done)
      ++changed;
  }
  // One raise for the whole redraw: the counter wraps at 100, so one raise per table could
  // bring it back to the value another terminal last saw. Held by another till's write, it is
  // raised by that write.
  if (changed > 0) bump_refresh_counter_unless_held(conn);
  return changed;
}
