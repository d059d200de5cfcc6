#pragma once
#include <QString>

#include "core/database/db.h"

// A terminal's serial reservations carry the run of the server they were made in, so a dead
// terminal's reservations can be told apart after a restart of the server.

// The server's current run, as a value in SQL; mark_server_run makes sure it has a name (false
// when the server refused).
inline const QString kCurrentServerRun = QStringLiteral("(select 标记 from 服务器启动 where id=1)");
bool mark_server_run(db::Connection& conn);

// Marks the run now and at every reconnect of this connection, where this terminal's reservations
// are marked made since the server's start: should it die from then on, its free lock says so at
// once, without waiting out the time other terminals get to reconnect. Every connection that
// reserves serials gets it once, where it is made. False when the run could not be marked now.
bool watch_server_runs(db::Connection& conn);
