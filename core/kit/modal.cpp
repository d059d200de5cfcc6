/*
 * Routes modal dialogs and message boxes through hooks held in function-local statics, set by
 * set_modal_hook and set_message_box_hook; while a hook is empty the real exec() loop runs
 * instead. confirmed_destruction builds on system_message_box.
 */
#include "core/kit/modal.h"

#include <QDialog>

namespace {
ModalHook& modal_hook() {
  static ModalHook h;
  return h;
}
MessageBoxHook& message_box_hook() {
  static MessageBoxHook h;
  return h;
}
}  // namespace

void set_modal_hook(ModalHook hook) { modal_hook() = std::move(hook); }
void set_message_box_hook(MessageBoxHook hook) { message_box_hook() = std::move(hook); }

int open_modal(QDialog& dialog) {
  if (modal_hook()) {
    dialog.setModal(true);
    // The dialog is made modal and shown before the hook runs, so the hook sees it on screen with
    // no event loop running.
    dialog.show();
    return modal_hook()(dialog);
  }
  return dialog.exec();
}

QMessageBox::StandardButton system_message_box(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                               QMessageBox::StandardButton default_button) {
  QMessageBox box(icon, title, text, buttons, parent);
  // NoButton leaves the default to the box.
  if (default_button != QMessageBox::NoButton) box.setDefaultButton(default_button);
  if (message_box_hook()) return message_box_hook()(box);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool confirmed_destruction(QWidget* parent, const QString& question, QMessageBox::Icon icon) {
  return system_message_box(parent, QStringLiteral("注意："), question, QMessageBox::Yes | QMessageBox::No, icon,
                            QMessageBox::No) == QMessageBox::Yes;
}
