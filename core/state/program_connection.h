#pragma once
#include <QString>

// (Re)opens state().db_connection with the host of ip.ini (created with 127.0.0.1 when
// missing), in place when it exists, then brings the schema up to date and watches the server's
// runs for the terminal's serial reservations. Returns the upgrade's errors (empty when none).
QString connect_and_upgrade_db();
// True when the program has a connection whose last (re)connect succeeded.
bool program_connection_open();
