// Leaving the order window: settle, clear, exit or save, and the close box.
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "core/kit/list_view.h"
#include "core/state/permissions.h"
#include "core/state/refresh_counter.h"
#include "core/state/unknown_outcome.h"
#include "frontdesk/order_window/order_window_support.h"
#include "frontdesk/order_window/order_window_values.h"
#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/payment/checkout_window.h"
#include "frontdesk/payment/clear_table_window.h"
#include "frontdesk/payment/second_consumption_window.h"
#include "frontdesk/stores/front_desk_state.h"
#include "frontdesk/stores/order_items.h"
#include "frontdesk/stores/paid_bill.h"
#include "ui_TableOrderWindow.h"

namespace {

// The permission that permission_granted must find in the user's permissions before the settle
// button does anything at all.
const int kSettleFlag = 8;

// Only an empty box or the exact text "0.00" counts as nothing to book. Any other text, "0"
// included, goes on to book_this_visit or the pay-first booking.
bool nothing_due(const QString& this_visit) { return this_visit.isEmpty() || this_visit == "0.00"; }

}  // namespace

// This is the summary from the labels plus the cart's items. Name column 2 of 临时商品列表框 means name,
// quantity and price are read from its columns 2, 3 and 4 (名称, 数量, 价格).
BillLabels TableOrderWindow::bill_labels() const {
  BillLabels b = order_bill_labels(*this);
  b.items = list_receipt_items(ui->临时商品列表框, 2);
  return b;
}

CheckoutBill TableOrderWindow::checkout_bill() const {
  const FrontDeskState& fd = front_desk_state();
  CheckoutBill b;
  b.labels = bill_labels();
  b.table_id = panel_.id;
  b.elder_input = ui->后结算_老人编辑框->text();
  b.adult_input = ui->后结算_成人编辑框->text();
  b.child_input = ui->后结算_儿童编辑框->text();
  b.person_count = fd.order_person_count;
  b.custom_deposit = fd.order_custom_deposit;
  b.order_prices = {fd.order_elder_price, fd.order_adult_price, fd.order_child_price};
  b.period_prices = state().period_prices;
  // True only while this window still holds a reserved serial and that serial is the one the bill
  // shows. An empty reservation never matches.
  b.reserved = !reserved_serial_.isEmpty() && reserved_serial_ == b.labels.serial;
  return b;
}

// The extra_* figures are the ones recalc_order last left in the front desk state. They are
// current only after a recalculation ran with pay-first mode and an open table.
SecondPayOrder TableOrderWindow::second_pay_order() const {
  const FrontDeskState& fd = front_desk_state();
  SecondPayOrder order;
  order.labels = order_bill_labels(*this);
  // 二次消费列表框: name, quantity, price, goods id, hot-pot id.
  order.labels.items = list_receipt_items(ui->二次消费列表框, 1);
  order.this_visit = ui->后结算_本次消费编辑框->text();
  order.extra = {fd.extra_elder_count,    fd.extra_adult_count,      fd.extra_child_count,
                 fd.extra_persons_amount, fd.extra_tableware_amount, fd.extra_deposit_amount,
                 fd.extra_goods_amount,   fd.extra_hotpot_amount,    fd.extra_total_amount};
  order.order_prices = order_prices();
  return order;
}

ClearTableOrder TableOrderWindow::clear_table_order() const {
  ClearTableOrder order;
  order.labels = bill_labels();
  order.table_id = front_desk_state().selected_table_id;
  order.order_prices = order_prices();
  return order;
}

// Copies the shown total into the floor panel, so the floor keeps this window's total after it
// closes.
void TableOrderWindow::hand_total_to_floor() { front_desk_state().floor_panel.total = ui->后结算_合计标签->text(); }

void TableOrderWindow::visit_booked() {
  // What was just booked is the new starting point of this window: the next change is measured
  // from here, not from the table as it was clicked, or it would be booked again.
  panel_.total = ui->后结算_合计标签->text();
  FrontDeskState& fd = front_desk_state();
  // The counts are parsed with party_count, and their sum becomes opened_person_count.
  fd.opened_elder_count = static_cast<int>(party_count(ui->后结算_老人编辑框->text()));
  fd.opened_adult_count = static_cast<int>(party_count(ui->后结算_成人编辑框->text()));
  fd.opened_child_count = static_cast<int>(party_count(ui->后结算_儿童编辑框->text()));
  fd.opened_person_count = fd.opened_elder_count + fd.opened_adult_count + fd.opened_child_count;
  // An empty box is what nothing_due treats as nothing due, so the same amount is not offered
  // again.
  ui->后结算_本次消费编辑框->clear();
}

// due.mid(1) drops the leading minus, so "-12.50" books a refund of "12.50". With no connection
// the outcome is Failed and the preset error text is reported. Unknown, Refused and Failed each
// get their own message, and only Done returns true.
bool TableOrderWindow::book_refund(const QString& due) {
  QString error = "没有数据库连接";
  db::Connection* conn = order_connection();
  const GoodsRefund refund{serial(), windowTitle(), due.mid(1), state().current_user_name};
  const db::Outcome booked = conn ? book_goods_refund(*conn, refund, &error) : db::Outcome::Failed;
  if (booked == db::Outcome::Done) return true;
  if (booked == db::Outcome::Unknown) order_error(unknown_outcome_message("退还商品", bill_to_check(refund.serial), error));
  else order_error(booked == db::Outcome::Refused ? "退还商品被拒绝：" + error : with_reason("退还商品记账失败", error));
  return false;
}

// Returns true when there is nothing this path books: the mode is not pay-first, or a positive
// amount is due on a table that is not open. It returns false when the table changed elsewhere, or
// when the refund or the second-consumption payment did not complete. The caller then stops before
// its checkout or clear window.
bool TableOrderWindow::book_this_visit(bool settle) {
  if (!pay_first()) return true;
  if (table_changed_) {
    order_error(kPaidBillTableChanged);
    return false;
  }
  QLineEdit* visit = ui->后结算_本次消费编辑框;
  if (visit->text().startsWith('-')) {
    if (!book_refund(visit->text())) return false;
    order_information("退还商品成功");
    hand_total_to_floor();
    visit_booked();
    return true;
  }
  if (!table_open()) return true;
  // The second consumption's income is booked by its payment, in the same transaction.
  if (!open_second_consumption_window(second_pay_order(), this)) return false;
  // Only a settlement hands the new total to the floor. A clear leaves it to the clear-table
  // window.
  if (settle) hand_total_to_floor();
  visit_booked();
  return true;
}

void TableOrderWindow::on_order_settle_clicked() {
  if (!permission_granted(state().user_permissions, kSettleFlag)) {
    order_error("对不起您没有权限操作此项！");
    return;
  }
  if (ui->后结算_合计标签->text().isEmpty()) {
    order_error("没有用户就餐不能结算");
    return;
  }
  // A pending this-visit amount is booked first. If that fails, the checkout never opens.
  if (!nothing_due(ui->后结算_本次消费编辑框->text()) && !book_this_visit(true)) return;
  // The mode is read before the checkout window runs, and the js tag is set only after that
  // checkout completed.
  const bool paying_first = pay_first();
  if (!open_checkout_window(checkout_bill(), this)) return;
  // With the js tag, finish_pay_first_order books pending changes instead of cancelling the order,
  // and on_order_closing hands the total to the floor.
  if (paying_first) set_tag("js");
  done(QDialog::Accepted);
}

void TableOrderWindow::on_order_clear_table_clicked() {
  if (ui->后结算_合计标签->text().isEmpty()) {
    order_error("没有用户就餐不能结算");
    return;
  }
  // The same guards as settling, except the permission check. Passing false keeps the total from
  // being handed to the floor before the table is cleared.
  if (!nothing_due(ui->后结算_本次消费编辑框->text()) && !book_this_visit(false)) return;
  if (open_clear_table_window(clear_table_order(), this)) done(QDialog::Accepted);
}

bool TableOrderWindow::cancel_this_order() {
  db::Connection* conn = order_connection();
  // The preset text is what is reported when there is no connection.
  QString error = "没有数据库连接";
  const CancelResult result = conn ? cancel_order(*conn, serial(), keeps_stock(), &error) : CancelResult::Failed;
  if (result == CancelResult::Failed) {
    order_error(with_reason("取消点单失败", error));
    return false;
  }
  // A bill under this serial keeps its lines: it was opened or paid meanwhile.
  fill_order_cart();
  return true;
}

void TableOrderWindow::on_order_exit_clicked() {
  // Pay-after with the 退出 caption. A table never opened (caption 点我开台) has its order cancelled and
  // the window rejected. An opened one hands its total to the floor and is accepted.
  if (ui->开台_退保按钮->text() == "退出" && state().settings_row.消费模式 == kPayAfter) {
    if (ui->后结算_开台按钮->text() == "点我开台") {
      if (cancel_this_order()) done(QDialog::Rejected);
      return;
    }
    hand_total_to_floor();
    done(QDialog::Accepted);
    return;
  }
  // Pay-first, or a 保存 caption: pending changes are booked first, and the window stays open if
  // that fails.
  if (finish_pay_first_order()) done(QDialog::Accepted);
}

// Returns false only when a refund or a second-consumption payment did not complete, which keeps
// the window open. Without the js tag the order was never paid, so it is cancelled. A negative
// amount is refunded. A positive one is paid only on an open table. Either way the total then goes
// to the floor, the visit is rebased and the bill recalculated.
bool TableOrderWindow::finish_pay_first_order() {
  if (!pay_first()) return true;
  if (tag() != "js") return cancel_this_order();
  // Another terminal cleared or moved the table: nothing of this stale window can be booked.
  if (table_changed_) return true;
  QLineEdit* visit = ui->后结算_本次消费编辑框;
  const QString due = visit->text();
  if (nothing_due(due)) return true;
  if (due.startsWith('-')) {
    if (!book_refund(due)) return false;
    order_information("退还商品成功，本次消费【 " + due + " 】请返回消费者金额");
  } else if (table_open() && !open_second_consumption_window(second_pay_order(), this)) {
    return false;
  }
  hand_total_to_floor();
  visit_booked();
  // The recalculation starts from the counts just rebased by visit_booked.
  recalc_order();
  return true;
}

bool TableOrderWindow::on_order_closing() {
  if (!finish_pay_first_order()) return false;
  // The same never-opened test as on_order_exit_clicked.
  const bool never_opened = state().settings_row.消费模式 == kPayAfter && ui->开台_退保按钮->text() == "退出" &&
                            ui->后结算_开台按钮->text() == "点我开台";
  if (never_opened && !cancel_this_order()) return false;
  if (tag() == "js") hand_total_to_floor();
  if (db::Connection* conn = order_connection()) {
    QString error;
    // A failed discard is only reported: the close still goes ahead, and the refresh counter is
    // bumped whenever a connection exists.
    if (!discard_pending_lines(*conn, serial(), &error)) order_error(with_reason("清除待结二次消费失败", error));
    bump_refresh_counter(*conn);
  }
  return true;
}

void TableOrderWindow::closeEvent(QCloseEvent* event) {
  // A hidden window, such as one left hidden by end_opening, closes without the closing steps.
  // They run only for a window that is showing.
  if (!isVisible()) {
    QDialog::closeEvent(event);
    return;
  }
  if (!on_order_closing()) {
    // Ignoring the event keeps the window open with its unbooked amount.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TableOrderWindow::keyPressEvent(QKeyEvent* event) {
  // Escape is the close box here, with everything the close box does.
  if (event->key() == Qt::Key_Escape) {
    // close() goes through closeEvent and so through on_order_closing. QDialog's own Escape
    // handling would reject the dialog without it.
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}
