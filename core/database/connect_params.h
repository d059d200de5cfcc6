#pragma once
#include <QString>

#include "core/database/db.h"

// Connection values of the shop's database. The port and the database name can be overridden
// by BUFFETPOS_DB_PORT and BUFFETPOS_DB_NAME, which only the tests set.
db::ConnectParams database_params(const QString& host);

// The program's connection values with the host of ip.ini; safe off the window thread.
db::ConnectParams program_connect_params();
