#pragma once

class QLineEdit;
class QWidget;

// The on-screen keypad of the payment windows: 按钮0 to 按钮9 and 点按钮 append their caption
// to the amount box, 清除按钮 takes its last character off. No limit on length or characters;
// the box's own change signal then updates the window.
void bind_amount_keypad(QWidget* window, QLineEdit* amount);
