#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "core/state/program_state.h"
#include "run_folder.h"
#include "test_db.h"
#include "test_helpers.h"

// A test of the program's stores: its own database, its own run folder with ip.ini pointing at
// the test server and a fresh program state.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens the program's own connection the way it does at start (with the schema upgrade).
  void connect_program();
  // The logged-in state of this account (a row of 登录) without the login window.
  void login_as(const QString& account);

  std::unique_ptr<TestDatabase> database;
  std::unique_ptr<TempRunFolder> run_folder;
};
