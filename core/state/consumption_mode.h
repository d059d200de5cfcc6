#pragma once
#include <QString>

#include "core/database/db.h"

// Writes the consumption mode (设置.消费模式 of row 1) while no table is open on any terminal.
// The test and the write are one transaction whose test locks the tables' rows, so a table
// being opened elsewhere at the same moment either blocks the switch or waits for it.
struct ModeSwitch {
  // Done; Refused: a table is in use or overtime; Failed: the server's error in `error`;
  // Unknown: the COMMIT went unanswered and reading the mode back failed too.
  db::Outcome outcome = db::Outcome::Failed;
  QString error;
};
ModeSwitch write_consumption_mode(db::Connection& c, const QString& mode);
