#include "frontdesk/payment/amount_keypad.h"

#include <QLineEdit>
#include <QPushButton>

void bind_amount_keypad(QWidget* window, QLineEdit* amount) {
  for (const char* text : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "."}) {
    const QString key = QString::fromLatin1(text);
    auto* button = window->findChild<QPushButton*>(key == "." ? QString("点按钮") : "按钮" + key);
    if (button)
      QObject::connect(button, &QPushButton::clicked, amount, [amount, key] { amount->setText(amount->text() + key); });
  }
  if (auto* back = window->findChild<QPushButton*>("清除按钮"))
    QObject::connect(back, &QPushButton::clicked, amount, [amount] {
      QString text = amount->text();
      text.chop(1);
      amount->setText(text);
    });
}
