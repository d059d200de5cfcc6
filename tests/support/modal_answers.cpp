/*
 * Installs hooks that catch the program's modal windows and system message boxes and answers them
 * from a queue of expectations that the test fills through the expect_ methods. Each window is
 * compared only with the front of the queue, so expectations must be queued in the order the
 * windows appear. A match is popped; anything else adds a test failure and is refused. The
 * destructor reports leftover expectations and removes both hooks. CatchProgramEnd likewise swaps
 * end_program's exit for a thrown ProgramEnded while it lives.
 */
#include "modal_answers.h"

#include <QDialog>
#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "core/kit/modal.h"
#include "core/shell/message_window.h"
#include "core/state/program_end.h"

namespace {
// Builds text such as kind "title": text for failure messages.
std::string describe(const QString& kind, const QString& title, const QString& text) {
  return (kind + " \"" + title + "\": " + text).toStdString();
}

// Shows the box as the user sees it and presses Enter where the focus is; the button that
// Enter clicked answers (none: the box is dismissed without a choice).
QMessageBox::StandardButton press_enter(QMessageBox& box) {
  box.show();
  // When no child widget has focus, the key goes to the box itself.
  QWidget* focused = box.focusWidget() ? box.focusWidget() : &box;
  QTest::keyClick(focused, Qt::Key_Return);
  QAbstractButton* clicked = box.clickedButton();
  box.hide();
  // clickedButton is null when Enter triggered no button, which maps to NoButton.
  return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
}
}  // namespace

ModalAnswers::ModalAnswers() {
  // The hook's return value stands in for the dialog's exec result.
  set_modal_hook([this](QDialog& dialog) -> int {
    if (qobject_cast<MessageWindow*>(&dialog)) {
      // A missing label gives empty text, which matches only an expected message whose text is
      // empty.
      auto* label = dialog.findChild<QLabel*>("标签EX1");
      const Message m{dialog.windowTitle(), label ? label->text() : QString()};
      messages.push_back(m);
      // A prefix expectation from expect_message_starting compares with startsWith; any other
      // compares the whole text.
      const bool matches = !expected_.empty() && expected_.front().kind == Expected::ProgramMessage &&
                           (expected_.front().prefix ? m.text.startsWith(expected_.front().name)
                                                     : m.text == expected_.front().name);
      // Even an unexpected message stays recorded in messages and is still accepted below.
      if (!matches) {
        ADD_FAILURE() << "unexpected " << describe("message", m.caption, m.text)
                      << (expected_.empty() ? std::string() : ", expected " + expected_.front().name.toStdString());
      } else {
        expected_.pop_front();
      }
      dialog.done(QDialog::Accepted);
      return QDialog::Accepted;
    }
    const QString cls = QString::fromLatin1(dialog.metaObject()->className());
    // A dialog matches by its objectName or by its meta-object class name.
    if (!expected_.empty() && expected_.front().kind == Expected::Dialog &&
        (expected_.front().name == dialog.objectName() || expected_.front().name == cls)) {
      // The handler is moved out and the entry popped before the handler runs, so any window the
      // handler opens is compared with the next expectation.
      auto handler = std::move(expected_.front().handler);
      expected_.pop_front();
      return handler(dialog);
    }
    ADD_FAILURE() << "unexpected " << describe("window " + cls, dialog.windowTitle(), dialog.objectName());
    dialog.done(QDialog::Rejected);
    return QDialog::Rejected;
  });
  set_message_box_hook([this](QMessageBox& box) {
    const QString title = box.windowTitle(), text = box.text();
    boxes << title + "|" + text;
    // An empty expected text accepts any box text.
    if (!expected_.empty() && expected_.front().kind == Expected::Box && expected_.front().name == title &&
        (expected_.front().text.isEmpty() || expected_.front().text == text)) {
      // Copied because pop_front destroys the front entry.
      const Expected e = expected_.front();
      expected_.pop_front();
      // Without enter, the scripted answer is returned and the box is never shown.
      if (!e.enter) return e.answer;
      enter_answers << press_enter(box);
      return enter_answers.last();
    }
    ADD_FAILURE() << "unexpected " << describe("system box", title, text);
    // An unexpected box is refused with No.
    return QMessageBox::No;
  });
}

ModalAnswers::~ModalAnswers() {
  // Leftover expectations are reported while the hooks are still installed.
  verify();
  set_modal_hook(nullptr);
  set_message_box_hook(nullptr);
}

ModalAnswers& ModalAnswers::expect_message(const QString& text) {
  // The fields follow Expected's order (kind, name, text, answer, handler); prefix and enter keep
  // their false defaults.
  expected_.push_back({Expected::ProgramMessage, text, {}, QMessageBox::NoButton, {}});
  return *this;
}

ModalAnswers& ModalAnswers::expect_message_starting(const QString& start) {
  expected_.push_back({Expected::ProgramMessage, start, {}, QMessageBox::NoButton, {}, true});
  return *this;
}

ModalAnswers& ModalAnswers::expect_box(const QString& title, QMessageBox::StandardButton answer,
                                       const QString& text) {
  expected_.push_back({Expected::Box, title, text, answer, {}});
  return *this;
}

ModalAnswers& ModalAnswers::expect_box_enter(const QString& title, const QString& text) {
  Expected e{Expected::Box, title, text, QMessageBox::NoButton, {}};
  e.enter = true;
  expected_.push_back(std::move(e));
  return *this;
}

ModalAnswers& ModalAnswers::expect_dialog(const QString& name, std::function<int(QDialog&)> handler) {
  expected_.push_back({Expected::Dialog, name, {}, QMessageBox::NoButton, std::move(handler)});
  return *this;
}

void ModalAnswers::verify() {
  // The queue is cleared so that the destructor's call does not report the same entries a second
  // time.
  for (const Expected& e : expected_) ADD_FAILURE() << "expected but never shown: " << e.name.toStdString();
  expected_.clear();
}

QStringList ModalAnswers::texts() const {
  QStringList out;
  for (const Message& m : messages) out << m.text;
  return out;
}

CatchProgramEnd::CatchProgramEnd() {
  // Throwing unwinds out of end_program, so the test can catch ProgramEnded and read its code.
  set_end_program_hook([](int code) { throw ProgramEnded{code}; });
}
CatchProgramEnd::~CatchProgramEnd() { set_end_program_hook(nullptr); }
