/*
 * A numeric keypad dialog. Digit buttons append to the edit box, the clear button removes the last
 * character, and OK or Enter stores the text and accepts. ask_quantity runs a fresh pad modally
 * and hands back its text only when accepted; whole_quantity checks that text as a count.
 */
#include "frontdesk/order_window/quantity_pad_window.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "core/kit/enter_key.h"
#include "core/kit/modal.h"
#include "core/kit/skin_picture.h"
#include "ui_QuantityPadWindow.h"

QuantityPadWindow::QuantityPadWindow(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::QuantityPadWindow>()) {
  ui->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  const QPushButton* digits[] = {ui->按钮0, ui->按钮1, ui->按钮2, ui->按钮3, ui->按钮4,
                                 ui->按钮5, ui->按钮6, ui->按钮7, ui->按钮8, ui->按钮9};
  // Each button's index in the array is the digit it types, captured by value in its lambda.
  for (int d = 0; d < 10; ++d)
    connect(digits[d], &QPushButton::clicked, this, [this, d] { on_quantity_digit_clicked(d); });
  connect(ui->清除按钮, &QPushButton::clicked, this, &QuantityPadWindow::on_quantity_backspace_clicked);
  connect(ui->按钮EX1, &QPushButton::clicked, this, &QuantityPadWindow::on_quantity_ok_clicked);
  act_on_enter_release(this, [this] { on_quantity_ok_clicked(); });
  on_quantity_created();
}

QuantityPadWindow::~QuantityPadWindow() = default;

void QuantityPadWindow::on_quantity_created() {
  apply_chosen_skin(ui->窗口EX1);
  ui->编辑框EX1->setFocus();
}

void QuantityPadWindow::on_quantity_digit_clicked(int digit) {
  ui->编辑框EX1->setText(ui->编辑框EX1->text() + QString::number(digit));
}

void QuantityPadWindow::on_quantity_backspace_clicked() {
  const QString text = ui->编辑框EX1->text();
  // On an empty box, size() - 1 is -1, which left() answers with the whole, still empty, string.
  ui->编辑框EX1->setText(text.left(text.size() - 1));
}

void QuantityPadWindow::on_quantity_ok_clicked() {
  quantity_ = ui->编辑框EX1->text();
  done(QDialog::Accepted);
}

std::optional<QString> ask_quantity(QWidget* parent) {
  QuantityPadWindow pad(parent);
  // The pad is new for every call, so its quantity is empty unless this pad was confirmed.
  if (open_modal(pad) != QDialog::Accepted) return std::nullopt;
  return pad.quantity();
}

std::optional<long long> whole_quantity(const QString& typed) {
  // After trimming, one to six ASCII digits: "  12 " gives 12 and "007" gives 7. "0" and "000000"
  // pass the pattern but fail n <= 0, while "1.5" and "1234567" fail the pattern. Six digits keep
  // every value below 1000000.
  static const QRegularExpression kDigits("^[0-9]{1,6}$");
  const QString text = typed.trimmed();
  if (!kDigits.match(text).hasMatch()) return std::nullopt;
  const long long n = text.toLongLong();
  if (n <= 0) return std::nullopt;
  return n;
}
