#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QDialog;

// Answers every modal window and system message box of a test without blocking.
// Messages of the program's message box are recorded and confirmed; other dialogs go to
// the handler given (or are rejected); system boxes get the answer given.
class ModalAnswers {
 public:
  struct Message {
    QString caption;
    QString text;
  };
  ModalAnswers();
  ~ModalAnswers();

  std::vector<Message> messages;
  QStringList boxes;  // "title|text" of each system message box
  QMessageBox::StandardButton boxAnswer = QMessageBox::Yes;
  std::function<int(QDialog&)> onDialog;

  QStringList texts() const;
};

// While it lives, end_program throws ProgramEnded instead of exiting the test.
class CatchProgramEnd {
 public:
  CatchProgramEnd();
  ~CatchProgramEnd();
};
