#pragma once
#include <array>

class QLineEdit;
class QPushButton;

// The on-screen keypad of the payment windows: 按钮0 to 按钮9 and 点按钮 append their caption
// to the amount box, 清除按钮 takes its last character off. No limit on length or characters;
// the box's own change signal then updates the window.
struct AmountKeypad {
  std::array<QPushButton*, 10> digits;  // by the digit they type
  QPushButton* point;
  QPushButton* back;
};

// The keypad of a payment window's form (every payment form names its keys alike).
template <class Form>
AmountKeypad amount_keypad_of(const Form& ui) {
  return {{ui.按钮0, ui.按钮1, ui.按钮2, ui.按钮3, ui.按钮4, ui.按钮5, ui.按钮6, ui.按钮7, ui.按钮8, ui.按钮9},
          ui.点按钮,
          ui.清除按钮};
}

void bind_amount_keypad(const AmountKeypad& keys, QLineEdit* amount);
