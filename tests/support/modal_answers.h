#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class QDialog;

// Answers the modal windows and system message boxes of a test without blocking, and only
// those the test says it expects, in order. Anything else fails the test with its title and
// text (and is refused: a message is confirmed, a box gets No, a dialog is rejected), and so
// does an expected one that never came.
class ModalAnswers {
 public:
  struct Message {
    QString caption;
    QString text;
  };
  ModalAnswers();
  ~ModalAnswers();

  // The program's message box with this text comes next; it is confirmed.
  ModalAnswers& expect_message(const QString& text);
  // The same for a message whose text starts so (one that carries the server's words).
  ModalAnswers& expect_message_starting(const QString& start);
  // A system message box with this title (and this text, when given) comes next.
  ModalAnswers& expect_box(const QString& title, QMessageBox::StandardButton answer, const QString& text = {});
  // A system message box with this title (and text) comes next; Enter is pressed on it, so its
  // default button answers (kept in enter_answers).
  ModalAnswers& expect_box_enter(const QString& title, const QString& text = {});
  // A modal window with this objectName or class name comes next; the handler answers it.
  ModalAnswers& expect_dialog(const QString& name, std::function<int(QDialog&)> handler);
  // Fails the test for every expected window not shown yet, and forgets them.
  void verify();

  std::vector<Message> messages;  // every program message shown, expected or not
  QStringList boxes;              // "title|text" of each system message box
  QList<QMessageBox::StandardButton> enter_answers;  // what Enter chose on each box of expect_box_enter
  QStringList texts() const;

 private:
  struct Expected {
    enum Kind { ProgramMessage, Box, Dialog } kind;
    QString name;  // message text, box title or dialog name
    QString text;  // box text, empty for any
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    std::function<int(QDialog&)> handler;
    bool prefix = false;
    bool enter = false;
  };
  std::deque<Expected> expected_;
};

// While it lives, end_program throws ProgramEnded instead of exiting the test.
class CatchProgramEnd {
 public:
  CatchProgramEnd();
  ~CatchProgramEnd();
};
