#pragma once
#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

#include "frontdesk/payment/payment_member.h"
#include "frontdesk/stores/checkout_amounts.h"
#include "frontdesk/stores/checkout_collect.h"

namespace Ui {
class CheckoutWindow;
}

// The checkout of the order window's table: amount received on a keypad, discount, rounding,
// dropping small change, member by card number or card read, and the collect, which writes
// everything in one transaction, then tells the cashier, and prints the receipt. It ends with
// done(Accepted) after a collect; any other way of closing it writes nothing.
class CheckoutWindow : public QDialog {
  Q_OBJECT
 public:
  explicit CheckoutWindow(const CheckoutBill& bill, QWidget* parent = nullptr);
  ~CheckoutWindow() override;

  // True once the bill was collected: the order window closes too.
  bool collected() const { return collected_; }
  // The mode the window opened in: a pay-first collect marks the order window as paid ("js").
  ConsumptionMode mode() const { return amounts_.mode(); }

  void on_checkout_created();
  void on_checkout_discount_selected();
  void on_checkout_amount_changed();
  void on_checkout_round_clicked();
  void on_checkout_drop_change_clicked();
  void on_checkout_card_entered();
  void on_checkout_query_clicked();
  void on_checkout_read_card_clicked();
  void on_checkout_collect_clicked();

  Ui::CheckoutWindow* form() const { return ui.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update_checkout_change();
  // Shows the receivable after a discount, rounding or drop, and the change against it.
  void show_receivable();
  void find_member(const QString& card_number);
  void hold_member(const std::optional<PaymentMember>& member);

  std::unique_ptr<Ui::CheckoutWindow> ui;
  CheckoutBill bill_;
  CheckoutAmounts amounts_;
  bool collected_ = false;
};

// Opens the checkout modally over the order window. True when the bill was collected: the
// order window then closes, and when paying first it is marked as paid ("js") before.
bool open_checkout_window(const CheckoutBill& bill, QWidget* order_window);
