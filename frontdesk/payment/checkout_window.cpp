/*
 * Drives the checkout dialog. The constructor builds CheckoutAmounts from the consumption mode and
 * the total and deposit label texts, and wires the keypad, the buttons and Enter;
 * on_checkout_created then fills the discount list and draws the start amounts. Discount, rounding
 * and dropping small change each change amounts_, and show_receivable then redraws the receivable
 * and the change. Member lookups go through the shared payment_member functions into the checkout
 * slots of the front-desk state. Collecting checks the received text, books the payment through
 * collect_checkout, sets collected_, and only then reports, prints and closes with Accepted.
 */
#include "core/kit/caption_row.h"
#include "frontdesk/payment/checkout_window.h"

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
#include "helpers.h"
#include "ui_CheckoutWindow.h"

namespace {

void error_message(const QString& text) { show_message(text, MessageError, state().skin_picture); }
void information_message(const QString& text) { show_message(text, MessageInformation, state().skin_picture); }

}  // namespace

CheckoutWindow::CheckoutWindow(const CheckoutBill& bill, QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::CheckoutWindow>()),
      bill_(bill),
      amounts_(consumption_mode(state().settings_row.消费模式), Money::from_text(bill.labels.total),
               Money::from_text(bill.labels.deposit)) {
  ui->setupUi(this);
  align_caption_words(ui->标签EX6, {ui->金额标签EX2, ui->结算押金标签, ui->结算应收标签, ui->找零标签});
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  bind_amount_keypad(amount_keypad_of(*ui), ui->结算_金额编辑框);
  connect(ui->四舍五入按钮, &QPushButton::clicked, this, &CheckoutWindow::on_checkout_round_clicked);
  connect(ui->抹零按钮, &QPushButton::clicked, this, &CheckoutWindow::on_checkout_drop_change_clicked);
  connect(ui->查询按钮, &QPushButton::clicked, this, &CheckoutWindow::on_checkout_query_clicked);
  connect(ui->读卡按钮, &QPushButton::clicked, this, &CheckoutWindow::on_checkout_read_card_clicked);
  connect(ui->收银按钮, &QPushButton::clicked, this, &CheckoutWindow::on_checkout_collect_clicked);
  connect(ui->结算_金额编辑框, &QLineEdit::textChanged, this, &CheckoutWindow::on_checkout_amount_changed);
  connect(ui->打折组合框, &QComboBox::currentIndexChanged, this, &CheckoutWindow::on_checkout_discount_selected);
  // Enter runs the same collect as 收银按钮, and the collected_ guard keeps a second trigger from
  // booking the bill again.
  act_on_enter_release(this, [this] { on_checkout_collect_clicked(); });
  // The card box clears its hint when it is entered.
  ui->读卡编辑框->installEventFilter(this);
  // This must run after setupUi, because it writes into the form's widgets.
  on_checkout_created();
}

CheckoutWindow::~CheckoutWindow() = default;

void CheckoutWindow::on_checkout_created() {
  apply_chosen_skin(ui->窗口EX1);
  ui->标签EX5->setText("【 " + bill_.labels.table_name + " 】");
  ui->结算_金额编辑框->setFocus();

  // The member held belongs to this checkout only.
  FrontDeskState& fd = front_desk_state();
  // The slots are emptied at opening, so a collect made without any lookup books no member id left
  // from an earlier checkout (pay.member_id reads checkout_member_id).
  release_payment_member(fd.checkout_member_id, fd.checkout_member_visits, ui->读卡编辑框);

  {
    // The blocker stops addItem and setCurrentIndex from firing on_checkout_discount_selected
    // while the list is filled, so no discount is applied during setup; show_receivable below
    // draws the untouched amounts.
    const QSignalBlocker quiet(ui->打折组合框);
    for (const DiscountEntry& entry : discount_entries()) ui->打折组合框->addItem(entry.caption, entry.value);
    ui->打折组合框->setCurrentIndex(0);
  }
  // Only the second caption depends on the mode: PayLater gets a different deposit caption from
  // every other mode.
  ui->标签EX6->setText(amounts_.mode() == ConsumptionMode::PayLater
                           ? "合计：          返还押金：          应收：          找零："
                           : "合计：          押金金额：          应收：          找零：");
  ui->金额标签EX2->setText(bill_.labels.total);
  ui->结算押金标签->setText(bill_.labels.deposit);
  show_receivable();
}

void CheckoutWindow::show_receivable() {
  const QString receivable = amounts_.receivable().to_text();
  ui->结算应收标签->setText(receivable);
  // 标签EX10 keeps a copy of the receivable, which the collect later passes to checkout_remark.
  ui->标签EX10->setText(receivable);
  // A change shown against an older receivable could hide a shortfall.
  update_checkout_change();
}

void CheckoutWindow::update_checkout_change() {
  // Nothing received yet is no change to hand back, and no shortfall either: the box is empty at
  // opening and after every discount until the cashier types. Zero is shown as every change is.
  const QString received = ui->结算_金额编辑框->text();
  // An empty box gives Money(), so the label shows zero; any other text is parsed and passed to
  // amounts_.change.
  const Money change = received.isEmpty() ? Money() : amounts_.change(Money::from_text(received));
  ui->找零标签->setText(change.to_plain_text());
}

void CheckoutWindow::on_checkout_amount_changed() { update_checkout_change(); }

void CheckoutWindow::on_checkout_discount_selected() {
  // The item data is the DiscountEntry value stored in on_checkout_created, and its toInt goes to
  // apply_discount.
  amounts_.apply_discount(ui->打折组合框->currentData().toInt());
  show_receivable();
  // Focus goes back to the amount box so the cashier can type right after clicking.
  ui->结算_金额编辑框->setFocus();
}

void CheckoutWindow::on_checkout_round_clicked() {
  amounts_.round_to_yuan();
  show_receivable();
  ui->结算_金额编辑框->setFocus();
}

void CheckoutWindow::on_checkout_drop_change_clicked() {
  amounts_.drop_small_change();
  show_receivable();
  ui->结算_金额编辑框->setFocus();
}

void CheckoutWindow::on_checkout_card_entered() { clear_card_hint(ui->读卡编辑框); }

void CheckoutWindow::on_checkout_query_clicked() {
  on_checkout_card_entered();  // a hint is no card number
  find_member(ui->读卡编辑框->text());
}

void CheckoutWindow::on_checkout_read_card_clicked() { hold_member(read_member_card(ui->读卡编辑框)); }

void CheckoutWindow::find_member(const QString& card_number) { hold_member(find_member_by_card(card_number)); }

void CheckoutWindow::hold_member(const std::optional<PaymentMember>& member) {
  FrontDeskState& fd = front_desk_state();
  hold_payment_member(member, fd.checkout_member_id, fd.checkout_member_visits, ui->姓名标签, ui->积分标签);
}

void CheckoutWindow::on_checkout_collect_clicked() {
  // Once a payment is booked, later clicks or Enter presses return here, so the bill is never
  // booked twice.
  if (collected_) return;
  ProgramState& s = state();
  const QString received = ui->结算_金额编辑框->text();
  // Judged from the two amounts themselves, never from a change label that might be stale.
  update_checkout_change();
  // On any refusal nothing is written. Every refusal except Short also moves focus back to the
  // amount box.
  if (const PaymentCheck check = check_payment(received, amounts_.receivable()); check != PaymentCheck::Ok) {
    error_message(payment_refusal(check, "顾客实付"));
    if (check != PaymentCheck::Short) ui->结算_金额编辑框->setFocus();
    return;
  }
  CheckoutPayment pay;
  // The receivable booked is the label text; the charged amount comes from amounts_.
  pay.receivable = ui->结算应收标签->text();
  pay.charged = amounts_.charged();
  pay.remark = checkout_remark(amounts_, received, ui->标签EX10->text(), ui->打折组合框->currentText());
  pay.operator_name = s.current_user_name;
  pay.member_id = front_desk_state().checkout_member_id;
  pay.now = QDateTime::currentDateTime();
  // Without a connection the result is a Failed outcome with a fixed reason, which is then handled
  // like any other failure.
  const CollectResult result = s.db_connection
                                   ? collect_checkout(*s.db_connection, amounts_.mode(), bill_, pay)
                                   : CollectResult{db::Outcome::Failed, "没有数据库连接"};
  if (result.outcome != db::Outcome::Done) {
    // Not booked, or perhaps booked: nothing is printed, and both windows stay for the cashier
    // (to check the bill first when the outcome is unknown).
    error_message(payment_not_booked_message("结算", bill_.labels.serial, result.outcome, result.error));
    return;
  }
  // collected_ is set before the message and the printing, so a click or Enter that arrives while
  // they run stops at the guard.
  collected_ = true;
  information_message("操作成功!实收:" + received + "  应收:" + ui->结算应收标签->text() +
                      "  找零:" + ui->找零标签->text());
  // The money is in: a printer that fails is reported, it never undoes the payment.
  const PaymentLabels shown{ui->结算应收标签->text(), ui->找零标签->text(), received};
  const PrintResult printed =
      print_receipt(receipt_printer(), s.settings_row, ReceiptKind::Checkout,
                    checkout_receipt_values(s.settings_row, bill_.labels, shown, bill_.order_prices,
                                            bill_.period_prices, pay.now));
  if (!printed.ok) error_message(printed.error);
  // The dialog ends as Accepted only on this path, after a booked payment.
  done(QDialog::Accepted);
}

bool CheckoutWindow::eventFilter(QObject* watched, QEvent* event) {
  // A FocusIn on the card box clears its hint; the event is then passed to QDialog's filter
  // unchanged.
  if (event->type() == QEvent::FocusIn && watched == ui->读卡编辑框) on_checkout_card_entered();
  return QDialog::eventFilter(watched, event);
}

bool open_checkout_window(const CheckoutBill& bill, QWidget* order_window) {
  // The window lives on the stack for the modal run, and collected() is read after it closes.
  CheckoutWindow window(bill, order_window);
  open_modal(window);
  return window.collected();
}
