#pragma once
#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Every modal opening and every system message box goes through these two functions, so that a
// test can answer them without blocking. Without a hook they run the real modal loop.

// Opens the dialog modally and returns its result code.
int open_modal(QDialog& dialog);

// A system message box; returns the button chosen. Enter chooses `default_button` (without one,
// the box's first accepting button).
QMessageBox::StandardButton system_message_box(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::Icon icon = QMessageBox::Information,
                                               QMessageBox::StandardButton default_button = QMessageBox::NoButton);

// Test hooks: the dialog hook receives the dialog after it was shown (not yet running a loop) and
// returns the result code; the box hook receives title and text and returns the button.
using ModalHook = std::function<int(QDialog&)>;
using MessageBoxHook = std::function<QMessageBox::StandardButton(const QString& title, const QString& text)>;
void set_modal_hook(ModalHook hook);
void set_message_box_hook(MessageBoxHook hook);
