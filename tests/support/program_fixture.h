#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "modal_answers.h"
#include "program_state.h"
#include "run_folder.h"
#include "test_db.h"
#include "test_helpers.h"

// A test of the main program: its own database, its own run folder with ip.ini pointing at the
// test server, a fresh program state and every modal window answered.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens the program's own connection the way it does at start (with the schema upgrade).
  void connectProgram();
  // The logged-in state of this account (a row of 登录) without the login window.
  void login_as(const QString& account);

  std::unique_ptr<TestDatabase> database;
  std::unique_ptr<TempRunFolder> runFolder;
  std::unique_ptr<ModalAnswers> answers;
};

class MainWindow;
// Asks the main window for a poll of the change counter and waits for its report.
void poll_and_wait(MainWindow& w);

// Deletes the login and main windows a test left (pending deletions first). Only the program's
// own windows: Qt's popups belong to their combo boxes.
void delete_program_windows();
