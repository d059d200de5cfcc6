#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "modal_answers.h"
#include "store_fixture.h"

// A test of the program's windows: a store test whose modal windows are all answered.
class ProgramTest : public StoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<ModalAnswers> answers;
};

class MainWindow;
// Asks the main window for a poll of the change counter and waits for its report.
void poll_and_wait(MainWindow& w);

// Deletes the login and main windows a test left (pending deletions first). Only the program's
// own windows: Qt's popups belong to their combo boxes.
void delete_program_windows();
