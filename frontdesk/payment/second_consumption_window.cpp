/*
 * Drives the second-consumption payment dialog. The amount due comes from second_pay_due_text of
 * the order's this_visit and lives only as label text. Every edit of the amount box recomputes the
 * change text from the two texts and mirrors the typed amount. Member lookups use the shared
 * payment_member functions with the second-pay slots of the front-desk state. Collecting checks
 * the received text against the due, books through collect_second_pay, sets collected_, prints,
 * reports and closes with Accepted. It has no discount or rounding, and Enter is kept off the
 * buttons.
 */
#include "core/kit/caption_row.h"
#include "frontdesk/payment/second_consumption_window.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include "core/kit/enter_key.h"
#include "core/kit/modal.h"
#include "core/kit/skin_picture.h"
#include "core/shell/message_window.h"
#include "core/state/program_state.h"
#include "core/state/unknown_outcome.h"
#include "frontdesk/payment/amount_keypad.h"
#include "frontdesk/payment/payment_member.h"
#include "frontdesk/receipt/receipt_print.h"
#include "frontdesk/stores/front_desk_state.h"
#include "money.h"
#include "ui_SecondConsumptionWindow.h"

SecondConsumptionWindow::SecondConsumptionWindow(const SecondPayOrder& order, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::SecondConsumptionWindow>()), order_(order) {
  ui->setupUi(this);
  align_caption_words(ui->标签EX6, {ui->金额标签EX2, ui->结算应收标签, ui->找零标签});
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // No key collects: Enter presses no button here.
  keep_enter_off_buttons(this);
  bind_amount_keypad(amount_keypad_of(*ui), ui->结算_金额编辑框);
  connect(ui->查询按钮, &QPushButton::clicked, this, &SecondConsumptionWindow::on_second_pay_query_clicked);
  connect(ui->读卡按钮, &QPushButton::clicked, this, &SecondConsumptionWindow::on_second_pay_read_card_clicked);
  connect(ui->收银按钮, &QPushButton::clicked, this, &SecondConsumptionWindow::on_second_pay_collect_clicked);
  connect(ui->结算_金额编辑框, &QLineEdit::textChanged, this, &SecondConsumptionWindow::on_second_pay_amount_changed);
  ui->读卡编辑框->installEventFilter(this);
  on_second_pay_created();
}

SecondConsumptionWindow::~SecondConsumptionWindow() = default;

void SecondConsumptionWindow::on_second_pay_created() {
  apply_chosen_skin(ui->窗口EX1);
  setWindowTitle(QString());
  ui->标签EX5->setText("【 " + order_.labels.table_name + " 】");
  ui->结算_金额编辑框->setFocus();
  // The member held belongs to this payment only.
  FrontDeskState& fd = front_desk_state();
  // The slots are emptied at opening, so a collect made without any lookup books no member id from
  // an earlier payment.
  release_payment_member(fd.second_pay_member_id, fd.second_pay_member_visits, ui->读卡编辑框);
  ui->结算应收标签->setText(second_pay_due_text(order_.this_visit));
  // 标签EX10 repeats the due with its caption. It is set once, because the due does not change while
  // the window is open.
  ui->标签EX10->setText("应收金额： " + ui->结算应收标签->text());
  // Nothing typed yet: no change, shown in the format of every change.
  ui->找零标签->setText(Money().to_plain_text());
}

void SecondConsumptionWindow::update_second_pay_change() {
  // The change is derived from the text of both boxes. 金额标签EX2 mirrors the typed amount, so it is
  // empty while the box is empty.
  ui->找零标签->setText(second_pay_change_text(ui->结算_金额编辑框->text(), ui->结算应收标签->text()));
  ui->金额标签EX2->setText(ui->结算_金额编辑框->text());
}

void SecondConsumptionWindow::on_second_pay_amount_changed() { update_second_pay_change(); }

void SecondConsumptionWindow::on_second_pay_card_entered() { clear_card_hint(ui->读卡编辑框); }

void SecondConsumptionWindow::on_second_pay_query_clicked() {
  on_second_pay_card_entered();  // a hint is no card number
  show_second_pay_member(find_member_by_card(ui->读卡编辑框->text()));
}

void SecondConsumptionWindow::on_second_pay_read_card_clicked() {
  show_second_pay_member(read_member_card(ui->读卡编辑框));
}

void SecondConsumptionWindow::show_second_pay_member(const std::optional<PaymentMember>& member) {
  FrontDeskState& fd = front_desk_state();
  hold_payment_member(member, fd.second_pay_member_id, fd.second_pay_member_visits, ui->姓名标签, ui->积分标签);
}

void SecondConsumptionWindow::on_second_pay_collect_clicked() {
  if (collected_) return;
  ProgramState& s = state();
  const auto error = [&s](const QString& text) { show_message(text, MessageError, s.skin_picture); };
  // The change is recomputed before the check, so the change shown and printed matches the amount
  // being judged.
  update_second_pay_change();
  // The checkout's rule: less than a yuan short passes, and only an amount is money.
  const PaymentCheck check = check_payment(ui->结算_金额编辑框->text(), Money::from_text(ui->结算应收标签->text()));
  if (check != PaymentCheck::Ok) {
    error(payment_refusal(check, "实收"));
    // Unlike the checkout, focus returns to the amount box for every refusal, including Short.
    ui->结算_金额编辑框->setFocus();
    return;
  }
  SecondPayment pay;
  pay.due = ui->结算应收标签->text();
  pay.operator_name = s.current_user_name;
  pay.member_id = front_desk_state().second_pay_member_id;
  pay.now = QDateTime::currentDateTime();
  // Without a connection the result is a Failed outcome with a fixed reason, and it is reported
  // like any other failure.
  const CollectResult result = s.db_connection ? collect_second_pay(*s.db_connection, order_, pay)
                                               : CollectResult{db::Outcome::Failed, "没有数据库连接"};
  if (result.outcome != db::Outcome::Done) {
    // Not booked, or perhaps booked: nothing is printed and the window stays.
    error(payment_not_booked_message("二次消费结算", order_.labels.serial, result.outcome, result.error));
    return;
  }
  // collected_ is set before the printing and the messages, so any later click returns at the
  // guard.
  collected_ = true;
  // The money is in: a printer that fails is reported, it never undoes the payment.
  const PaymentLabels shown{ui->结算应收标签->text(), ui->找零标签->text(), ui->结算_金额编辑框->text()};
  const PrintResult printed =
      print_receipt(receipt_printer(), s.settings_row, ReceiptKind::SecondPay,
                    second_pay_receipt_values(s.settings_row, order_.labels, order_.extra, shown,
                                              order_.order_prices, pay.now));
  // A print error is shown before the success message; the payment stays booked either way.
  if (!printed.ok) error(printed.error);
  show_message("二次消费成功", MessageInformation, s.skin_picture);
  done(QDialog::Accepted);
}

bool SecondConsumptionWindow::eventFilter(QObject* watched, QEvent* event) {
  // A FocusIn on the card box clears its hint, and the event is then passed on unchanged.
  if (event->type() == QEvent::FocusIn && watched == ui->读卡编辑框) on_second_pay_card_entered();
  return QDialog::eventFilter(watched, event);
}

bool open_second_consumption_window(const SecondPayOrder& order, QWidget* order_window) {
  SecondConsumptionWindow window(order, order_window);
  open_modal(window);
  return window.collected();
}
