#include "frontdesk/payment/clear_table_window.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "core/kit/modal.h"
#include "core/kit/skin_picture.h"
#include "core/shell/message_window.h"
#include "core/state/program_state.h"
#include "core/state/unknown_outcome.h"
#include "frontdesk/receipt/receipt_print.h"
#include "frontdesk/stores/front_desk_state.h"
#include "ui_ClearTableWindow.h"
#include "core/state/failure_text.h"

namespace {
bool is_enter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }
}  // namespace

ClearTableWindow::ClearTableWindow(const ClearTableOrder& order, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ClearTableWindow>()), order_(order) {
  ui->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  ui->按钮EX7->setAutoDefault(false);
  connect(ui->按钮EX7, &QPushButton::clicked, this, &ClearTableWindow::on_clear_table_confirm_clicked);
  // Enter counts wherever the focus is.
  ui->清台编辑框->installEventFilter(this);
  on_clear_table_created();
}

ClearTableWindow::~ClearTableWindow() = default;

void ClearTableWindow::on_clear_table_created() {
  apply_chosen_skin(ui->窗口EX1);
  ui->清台编辑框->setFocus();
  ui->标签EX19->setText(order_.labels.deposit);
  ui->清台编辑框->setText(order_.labels.deposit);
}

void ClearTableWindow::on_clear_table_confirm_clicked() {
  if (cleared_) return;
  ProgramState& s = state();
  const QString returned = ui->清台编辑框->text();
  if (const QString why = clear_amount_refusal(returned); !why.isEmpty()) {
    show_message(why, returned.isEmpty() ? MessageInformation : MessageError, s.skin_picture);
    return;
  }
  ClearTableRequest request{order_, returned, s.current_user_name, QDateTime::currentDateTime()};
  QString error;
  const db::Outcome outcome =
      s.db_connection ? clear_table(*s.db_connection, request, &error) : db::Outcome::Failed;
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
  cleared_ = true;
  show_message("操作成功", MessageInformation, s.skin_picture);
  // The table is free: a printer that fails is reported, it never undoes the clearing.
  const PrintResult printed =
      print_receipt(receipt_printer(), s.settings_row, ReceiptKind::ClearTable,
                    clear_table_receipt_values(s.settings_row, order_.labels, order_.order_prices, request.now));
  if (!printed.ok) show_message(printed.error, MessageError, s.skin_picture);
  done(QDialog::Accepted);
}

void ClearTableWindow::on_clear_table_key(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) on_clear_table_confirm_clicked();
}

bool ClearTableWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && is_enter(static_cast<QKeyEvent*>(event))) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  if (event->type() == QEvent::KeyRelease) {
    keyReleaseEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void ClearTableWindow::keyPressEvent(QKeyEvent* event) {
  if (!is_enter(event)) {
    QDialog::keyPressEvent(event);
    return;
  }
  // Enter never presses a button here; its release confirms.
  if (!event->isAutoRepeat()) enter_down_ = true;
  event->accept();
}

void ClearTableWindow::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) return;
  // Only the release of a press this window saw: the Enter that confirmed a message box above
  // it must not confirm again.
  if (is_enter(event) && !enter_down_) return;
  enter_down_ = false;
  on_clear_table_key(event->key());
}

bool open_clear_table_window(const ClearTableOrder& order, QWidget* order_window) {
  ClearTableWindow window(order, order_window);
  open_modal(window);
  return window.cleared();
}
