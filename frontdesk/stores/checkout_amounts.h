#pragma once
#include <QString>

#include <vector>

#include "money.h"

// How the shop takes money: after the meal ("后结算") or when the table is opened (any
// other setting, "先结算").
enum class ConsumptionMode { PayLater, PayFirst };
ConsumptionMode consumption_mode(const QString& setting);

// An entry of the checkout's discount list: its caption and its item value.
struct DiscountEntry {
  QString caption;
  int value = 0;
};
// The eleven entries, "不打折" (value 0) first.
const std::vector<DiscountEntry>& discount_entries();
// The factor of an item value: "0." followed by the value (95 is 0.95, 9 is 0.9).
Rate discount_rate(int value);

// The amounts of one checkout. Discount, rounding and dropping small change work on what the
// party consumed (the total without the deposit); the deposit itself is never discounted:
// after the meal it is netted out, when paying first it is added back unchanged, since it is
// refunded in full when the table is cleared.
class CheckoutAmounts {
 public:
  CheckoutAmounts(ConsumptionMode mode, Money total, Money deposit);

  ConsumptionMode mode() const { return mode_; }
  Money total() const { return total_; }
  Money deposit() const { return deposit_; }
  // The total without the deposit, before any discount.
  Money consumed() const { return total_ - deposit_; }

  // Starts again from the total: it replaces an earlier discount, rounding or drop.
  void apply_discount(int value);
  // To a whole yuan, halves away from zero.
  void round_to_yuan();
  // Down to a whole yuan (38.90 gives 38.00).
  void drop_small_change();

  // What the party is charged for its meal (after discount, rounding, dropping): the member's
  // points are earned on this.
  Money charged() const { return charged_; }
  // What the cashier collects: the charge, plus the deposit when paying first.
  Money receivable() const;
  Money change(Money received) const { return received - receivable(); }

 private:
  ConsumptionMode mode_;
  Money total_;
  Money deposit_;
  Money charged_;
};

// Whether the amount typed in a payment window may be collected against what is due, judged in
// this order: it must be an amount (typed_amount); a shortfall of a whole yuan or more is refused,
// less than one yuan short passes; an empty box is refused (when it is not already short).
enum class PaymentCheck { Ok, NotAnAmount, Short, Empty };
PaymentCheck check_payment(const QString& received, Money due);
// What the cashier is told when a payment is refused; `box` names the amount box.
QString payment_refusal(PaymentCheck check, const QString& box);
