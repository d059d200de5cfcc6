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
// the box's first accepting button): a question whose Yes deletes or overwrites data passes No.
QMessageBox::StandardButton system_message_box(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::Icon icon = QMessageBox::Information,
                                               QMessageBox::StandardButton default_button = QMessageBox::NoButton);

// The question "注意：" before data is deleted or overwritten: Yes and No, No on Enter. True for Yes.
bool confirmed_destruction(QWidget* parent, const QString& question, QMessageBox::Icon icon = QMessageBox::Question);

// Test hooks: the dialog hook receives the dialog after it was shown (not yet running a loop) and
// returns the result code; the box hook receives the box as built (not shown) and returns the button.
using ModalHook = std::function<int(QDialog&)>;
using MessageBoxHook = std::function<QMessageBox::StandardButton(QMessageBox& box)>;
void set_modal_hook(ModalHook hook);
void set_message_box_hook(MessageBoxHook hook);
