#include "core/state/program_connection.h"

#include <QFileInfo>

#include "core/database/connect_params.h"
#include "core/database/schema_upgrade.h"
#include "core/database/server_run.h"
#include "core/state/program_state.h"
#include "helpers.h"
#include "ini_file.h"

QString connect_and_upgrade_db() {
  ProgramState& s = state();
  const QString ini = get_current_directory() + "/ip.ini";
  if (!QFileInfo::exists(ini)) write_ini_value("配置", "ip", "127.0.0.1", ini);
  // Once made, the connection object stays for the program's life and is reopened in place, so
  // nothing that holds it can be left with a deleted one.
  if (s.db_connection) s.db_connection->reconnect(program_connect_params());
  else s.db_connection = db::Connection::open(program_connect_params());
  if (!program_connection_open()) return {};
  const QString errors = upgrade_schema(s.db_connection.get());
  watch_server_runs(*s.db_connection);
  return errors;
}

bool program_connection_open() {
  return state_exists() && state().db_connection && state().db_connection->is_open();
}
