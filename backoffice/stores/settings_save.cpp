#include "backoffice/stores/settings_save.h"

#include "core/database/db.h"
#include "core/database/row_witness.h"
#include "core/state/refresh_counter.h"
#include "core/state/settings_store.h"

namespace {

// One base per table, as the order window reads the setting: a row of an older version without
// the switch runs with the default, and anything but "是" is off.
bool one_base_per_table(const QString& hotpot) { return hotpot_setting_fields(hotpot).at(1) == "是"; }

}  // namespace

ColumnLimits read_settings_column_limits(db::Connection& connection) {
  ColumnLimits limits;
  const auto result = connection.query(
      "select COLUMN_NAME,CHARACTER_MAXIMUM_LENGTH,CHARACTER_OCTET_LENGTH from information_schema.COLUMNS "
      "where TABLE_SCHEMA=database() and TABLE_NAME='设置' and CHARACTER_MAXIMUM_LENGTH is not null");
  if (!result) return limits;
  for (const db::Row& row : result->rows)
    limits[row["COLUMN_NAME"]] = {row["CHARACTER_MAXIMUM_LENGTH"].toLongLong(), row["CHARACTER_OCTET_LENGTH"].toLongLong()};
  return limits;
}

namespace {

// `values` leave as they were written (the switch kept where it had to be).
SettingsSaveResult save_settings_row_once(db::Connection& connection, SettingsColumnValues& values) {
  SettingsSaveResult result;
  auto fail = [&] {
    result.error = connection.last_error();
    return result;
  };
  db::Transaction transaction(connection);
  if (!transaction.ok()) return fail();
  const auto stored = connection.query("select `锅底` from `设置` where id=1 for update");
  if (!stored) return fail();
  if (stored->empty()) {
    result.error = "设置表中没有系统设置的数据行";
    return result;
  }
  for (auto& [column, value] : values) {
    if (column != "锅底") continue;
    const bool kept = one_base_per_table(stored->first("锅底"));
    if (one_base_per_table(value) == kept) break;
    // Shared locks on every table row: a table opened meanwhile waits for this commit.
    const auto open = connection.query(
        "select count(*) as n from `桌台` where `状态` in ('使用中','超时了') lock in share mode");
    if (!open) return fail();
    if (open->first("n").toLongLong() > 0) {
      value = value.section('|', 0, 0) + (kept ? "|是" : "|否");
      result.hotpot_switch_kept = true;
    }
  }
  db::Values bound;
  const QString sql = "update `设置` set " + db::set_list(values, bound) + " where id=1";
  if (connection.run_guarded(sql, bound, 1) != db::Outcome::Done) return fail();
  if (!bump_refresh_counter(connection)) return fail();
  if (!transaction.commit()) {
    result.unknown = connection.outcome_unknown();
    return fail();
  }
  result.saved = true;
  return result;
}

}  // namespace

SettingsSaveResult save_settings_row(db::Connection& connection, SettingsColumnValues values) {
  SettingsSaveResult result = save_settings_row_once(connection, values);
  if (!result.unknown) return result;
  db::ColumnValues written;
  for (const auto& [column, value] : values) written.emplace_back(column, value);
  const db::Outcome o = db::resolve_unknown(connection, db::row_holds("设置", "id", 1, written));
  result.saved = o == db::Outcome::Done;
  result.unknown = o == db::Outcome::Unknown;
  result.error = result.saved ? QString() : connection.last_error();
  return result;
}
