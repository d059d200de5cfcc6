#include "modal_answers.h"

#include <QDialog>
#include <QLabel>

#include "kit/modal.h"
#include "message_window.h"
#include "program_end.h"

ModalAnswers::ModalAnswers() {
  set_modal_hook([this](QDialog& dialog) -> int {
    if (qobject_cast<MessageWindow*>(&dialog)) {
      auto* label = dialog.findChild<QLabel*>("标签EX1");
      messages.push_back({dialog.windowTitle(), label ? label->text() : QString()});
      dialog.done(QDialog::Accepted);
      return QDialog::Accepted;
    }
    if (onDialog) return onDialog(dialog);
    dialog.done(QDialog::Rejected);
    return QDialog::Rejected;
  });
  set_message_box_hook([this](const QString& title, const QString& text) {
    boxes << title + "|" + text;
    return boxAnswer;
  });
}

ModalAnswers::~ModalAnswers() {
  set_modal_hook(nullptr);
  set_message_box_hook(nullptr);
}

QStringList ModalAnswers::texts() const {
  QStringList out;
  for (const Message& m : messages) out << m.text;
  return out;
}

CatchProgramEnd::CatchProgramEnd() {
  set_end_program_hook([](int code) { throw ProgramEnded{code}; });
}
CatchProgramEnd::~CatchProgramEnd() { set_end_program_hook(nullptr); }
