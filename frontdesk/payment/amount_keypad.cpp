/*
 * Wires a payment window's keypad to its amount box. Each digit button and the point button append
 * a fixed text, and the back button removes the last character.
 */
#include "frontdesk/payment/amount_keypad.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

void append_on_click(QPushButton* button, QLineEdit* amount, const QString& key) {
  QObject::connect(button, &QPushButton::clicked, amount, [amount, key] { amount->setText(amount->text() + key); });
}

}  // namespace

void bind_amount_keypad(const AmountKeypad& keys, QLineEdit* amount) {
  // The text each digit button types is its array index, so digits[7] appends "7".
  for (int digit = 0; digit < static_cast<int>(keys.digits.size()); ++digit)
    append_on_click(keys.digits[static_cast<std::size_t>(digit)], amount, QString::number(digit));
  append_on_click(keys.point, amount, QStringLiteral("."));
  QObject::connect(keys.back, &QPushButton::clicked, amount, [amount] {
    QString text = amount->text();
    // chop(1) on an empty text leaves it empty, so pressing back on an empty box changes nothing.
    text.chop(1);
    amount->setText(text);
  });
}
