/*
 * Builds each store test's world in order: a fresh database, then a run folder holding ip.ini,
 * then the program's statics; teardown undoes them in reverse.
 */
#include "store_fixture.h"

#include "core/state/program_connection.h"
#include "core/state/permissions.h"
#include "ini_file.h"

void StoreTest::SetUp() {
  database = std::make_unique<TestDatabase>();
  run_folder = std::make_unique<TempRunFolder>();
  write_ini_value("配置", "ip", "127.0.0.1", run_folder->file("ip.ini"));
  init_statics();
}

void StoreTest::TearDown() {
  free_statics();
  run_folder.reset();
  database.reset();
}

void StoreTest::connect_program() {
  connect_and_upgrade_db();
  ASSERT_NE(state().db_connection, nullptr) << "the program could not connect";
}

void StoreTest::login_as(const QString& account) {
  // Reuses the program's connection when one is open; the account must exist in the test database
  // or the test fails here.
  if (!state().db_connection) connect_program();
  const auto read = read_operator_account(*state().db_connection, account);
  ASSERT_TRUE(read.found) << "no account " << account.toStdString();
  set_current_operator(*read.found);
}

