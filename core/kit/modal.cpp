#include "core/kit/modal.h"

#include <QDialog>

namespace {
ModalHook& modalHook() {
  static ModalHook h;
  return h;
}
MessageBoxHook& boxHook() {
  static MessageBoxHook h;
  return h;
}
}  // namespace

void set_modal_hook(ModalHook hook) { modalHook() = std::move(hook); }
void set_message_box_hook(MessageBoxHook hook) { boxHook() = std::move(hook); }

int open_modal(QDialog& dialog) {
  if (modalHook()) {
    dialog.setModal(true);
    dialog.show();
    return modalHook()(dialog);
  }
  return dialog.exec();
}

QMessageBox::StandardButton system_message_box(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons, QMessageBox::Icon icon) {
  if (boxHook()) return boxHook()(title, text);
  QMessageBox box(icon, title, text, buttons, parent);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}
