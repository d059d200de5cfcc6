#pragma once
#include <QString>

#include "backoffice/stores/settings_values.h"

namespace db {
class Connection;
}

// How long each column of 设置 may be, from the server's own description of the table; empty when
// it cannot be read (the server then still refuses what does not fit).
ColumnLimits read_settings_column_limits(db::Connection& connection);

struct SettingsSaveResult {
  bool saved = false;
  // The one-base-per-table switch was changed while a table is open: the stored switch was kept.
  bool hotpot_switch_kept = false;
  // The connection died after the COMMIT was sent and reading the row back failed too.
  bool unknown = false;
  QString error;
};

// Writes the values into the row id 1 and bumps the change counter, as one transaction. A missing
// row is a failure. When the values change the one-base-per-table switch (field 2 of 锅底) while a
// table is in use or overtime, the stored switch is kept and the rest is written. A lost answer is
// read back: saved when the row holds the values written.
SettingsSaveResult save_settings_row(db::Connection& connection, SettingsColumnValues values);
