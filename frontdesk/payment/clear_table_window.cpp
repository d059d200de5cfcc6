/*
 * Drives the clear-table dialog. It shows the deposit and proposes all of it as the amount to
 * return. On 按钮EX7 or Enter it checks that amount, writes the clearing through clear_table,
 * reports the result, prints the receipt and closes with Accepted. cleared_ is set once the write
 * is Done and blocks a second write.
 */
#include "frontdesk/payment/clear_table_window.h"

#include <QLineEdit>
#include <QPushButton>

#include "core/kit/enter_key.h"
#include "core/kit/modal.h"
#include "core/kit/skin_picture.h"
#include "core/shell/message_window.h"
#include "core/state/program_state.h"
#include "core/state/unknown_outcome.h"
#include "frontdesk/receipt/receipt_print.h"
#include "frontdesk/stores/front_desk_state.h"
#include "ui_ClearTableWindow.h"
#include "core/state/failure_text.h"

ClearTableWindow::ClearTableWindow(const ClearTableOrder& order, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ClearTableWindow>()), order_(order) {
  ui->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  connect(ui->按钮EX7, &QPushButton::clicked, this, &ClearTableWindow::on_clear_table_confirm_clicked);
  act_on_enter_release(this, [this] { on_clear_table_confirm_clicked(); });
  on_clear_table_created();
}

ClearTableWindow::~ClearTableWindow() = default;

void ClearTableWindow::on_clear_table_created() {
  apply_chosen_skin(ui->窗口EX1);
  ui->清台编辑框->setFocus();
  ui->标签EX19->setText(order_.labels.deposit);
  // The box starts with the whole deposit, so one Enter returns all of it.
  ui->清台编辑框->setText(order_.labels.deposit);
}

void ClearTableWindow::on_clear_table_confirm_clicked() {
  if (cleared_) return;
  ProgramState& s = state();
  const QString returned = ui->清台编辑框->text();
  if (const QString why = clear_amount_refusal(returned); !why.isEmpty()) {
    // An empty amount is shown as information and any other refusal as an error; in both cases
    // nothing is written.
    show_message(why, returned.isEmpty() ? MessageInformation : MessageError, s.skin_picture);
    return;
  }
  ClearTableRequest request{order_, returned, s.current_user_name, QDateTime::currentDateTime()};
  QString error;
  const db::Outcome outcome =
      s.db_connection ? clear_table(*s.db_connection, request, &error) : db::Outcome::Failed;
  // Unknown means the write may or may not have happened, so the message names the bill, by its
  // serial, to check, and the window stays open.
  if (outcome == db::Outcome::Unknown) {
    show_message(unknown_outcome_message("清台", bill_to_check(order_.labels.serial), error), MessageError,
                 s.skin_picture);
    return;
  }
  if (outcome != db::Outcome::Done) {
    // Nothing was written: both windows stay.
    show_message(outcome == db::Outcome::Refused ? error : with_reason("操作失败", s.db_connection ? error : kNoConnectionReason),
                 MessageError, s.skin_picture);
    return;
  }
  // This is set before the message and the printing, so a repeated Enter returns at the guard.
  cleared_ = true;
  show_message("操作成功", MessageInformation, s.skin_picture);
  // The table is free: a printer that fails is reported, it never undoes the clearing.
  const PrintResult printed =
      print_receipt(receipt_printer(), s.settings_row, ReceiptKind::ClearTable,
                    clear_table_receipt_values(s.settings_row, order_.labels, order_.order_prices, request.now));
  if (!printed.ok) show_message(printed.error, MessageError, s.skin_picture);
  done(QDialog::Accepted);
}

bool open_clear_table_window(const ClearTableOrder& order, QWidget* order_window) {
  ClearTableWindow window(order, order_window);
  open_modal(window);
  return window.cleared();
}
