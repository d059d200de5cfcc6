#include "core/database/server_run.h"

bool mark_server_run(db::Connection& conn) {
  // The first to find the row gone after a restart names the new run.
  return conn.run("insert ignore into 服务器启动 (id,标记) values (1, uuid())");
}

bool watch_server_runs(db::Connection& conn) {
  // A restart of the server ends the session: the hook marks the new run at the reconnect.
  if (!conn.has_on_reconnect())
    conn.set_on_reconnect([](db::Connection& c) {
      if (mark_server_run(c)) c.run("update 流水预留 set 启动=" + kCurrentServerRun + " where 终端=?", {c.alive_lock()});
    });
  return mark_server_run(conn);
}
