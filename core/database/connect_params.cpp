#include "core/database/connect_params.h"

#include <QUuid>

#include "helpers.h"
#include "ini_file.h"

db::ConnectParams database_params(const QString& host) {
  db::ConnectParams p;
  p.host = host;
  p.user = "root";
  p.password = "6190875";
  p.database = "db_zlv5";
  p.port = 3306;
  const QByteArray port = qgetenv("BUFFETPOS_DB_PORT");
  const QByteArray name = qgetenv("BUFFETPOS_DB_NAME");
  if (!port.isEmpty()) p.port = port.toUInt();
  if (!name.isEmpty()) p.database = QString::fromUtf8(name);
  // One name for every connection of this run of the program: the terminal shows alive while
  // any of them holds it.
  static const QString terminal = "buffetpos " + QUuid::createUuid().toString(QUuid::WithoutBraces);
  p.alive_lock = terminal;
  return p;
}

db::ConnectParams program_connect_params() {
  return database_params(read_ini_value("配置", "ip", get_current_directory() + "/ip.ini"));
}
