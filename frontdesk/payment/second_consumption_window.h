#pragma once
#include <QDialog>

#include <memory>

#include "frontdesk/payment/payment_member.h"
#include "frontdesk/stores/second_pay.h"

namespace Ui {
class SecondConsumptionWindow;
}

// The payment of a second consumption on a pay-first table: the amount due, the amount received
// on a keypad, a member by card number or card read, and the collect, which writes everything in
// one transaction, prints the receipt and tells the cashier. Only its button collects: Enter never
// does. It ends with done(Accepted) after a committed payment; any other close writes nothing.
class SecondConsumptionWindow : public QDialog {
  Q_OBJECT
 public:
  explicit SecondConsumptionWindow(const SecondPayOrder& order, QWidget* parent = nullptr);
  ~SecondConsumptionWindow() override;

  bool collected() const { return collected_; }

  void on_second_pay_created();
  void on_second_pay_amount_changed();
  void on_second_pay_card_entered();
  void on_second_pay_query_clicked();
  void on_second_pay_read_card_clicked();
  void on_second_pay_collect_clicked();

  Ui::SecondConsumptionWindow* form() const { return ui.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update_second_pay_change();
  void show_second_pay_member(const std::optional<PaymentMember>& member);

  std::unique_ptr<Ui::SecondConsumptionWindow> ui;
  SecondPayOrder order_;
  bool collected_ = false;
};

// Opens the payment modally over the order window. True only after a committed payment.
bool open_second_consumption_window(const SecondPayOrder& order, QWidget* order_window);
