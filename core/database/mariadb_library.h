#pragma once
#include <mysql.h>

// The MariaDB client library (with the TLS libraries it brings) is loaded at the first database
// call, on whichever thread makes it, not by the program loader before main: at start that is the
// connecting thread, and the login window's form is built meanwhile. The calls the database layer
// makes go through this table, named as the library names them.
#define BUFFETPOS_MARIADB_CALLS(X)                                                                                   \
  X(mysql_affected_rows) X(mysql_close) X(mysql_errno) X(mysql_error) X(mysql_fetch_fields) X(mysql_fetch_lengths)   \
  X(mysql_fetch_row) X(mysql_field_count) X(mysql_free_result) X(mysql_get_server_info) X(mysql_get_socket)          \
  X(mysql_hex_string) X(mysql_init) X(mysql_insert_id) X(mysql_next_result) X(mysql_num_fields) X(mysql_num_rows)    \
  X(mysql_options) X(mysql_optionsv) X(mysql_ping) X(mysql_real_connect) X(mysql_real_escape_string)                 \
  X(mysql_real_query) X(mysql_set_character_set) X(mysql_store_result) X(mysql_thread_id) X(mysql_use_result)

struct MariadbCalls {
#define BUFFETPOS_MARIADB_FIELD(name) decltype(&::name) name;
  BUFFETPOS_MARIADB_CALLS(BUFFETPOS_MARIADB_FIELD)
#undef BUFFETPOS_MARIADB_FIELD
};

// The table, the library loaded on the first call (thread-safe). A library that cannot be loaded
// ends the program with the loader's message, as a missing library did when it was linked.
const MariadbCalls& mariadb();
