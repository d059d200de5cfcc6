#pragma once
#include <optional>

#include "settings_record.h"

namespace db {
class Connection;
}

// The settings row (设置, id 1); an empty record when there is no such row, nullopt when the
// query failed.
std::optional<SettingsRecord> read_settings_row(db::Connection& connection);
