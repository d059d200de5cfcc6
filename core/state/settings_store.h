#pragma once
#include <QStringList>

#include <optional>

#include "core/state/settings_record.h"

namespace db {
class Connection;
}

// The settings row (设置, id 1); an empty record when there is no such row, nullopt when the
// query failed.
std::optional<SettingsRecord> read_settings_row(db::Connection& connection);
// 新版提示 of the settings row (empty without a row); nullopt when it cannot be read.
std::optional<QString> read_update_hint(db::Connection& connection);

// 锅底 as its two fields: the fee per table and "是" for one base per table. A field the stored
// text lacks (a row of an older version holds only the fee) reads as in the default "10|是".
QStringList hotpot_setting_fields(const QString& stored);
