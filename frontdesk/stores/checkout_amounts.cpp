/*
 * Holds the checkout's money rules: the consumption mode read from settings, the discount list,
 * the charge of one checkout, and the check of a typed payment. CheckoutAmounts starts its charge
 * at the total minus the deposit. Each discount, rounding or drop then replaces that charge, and
 * receivable adds the deposit back only when paying first.
 */
#include "frontdesk/stores/checkout_amounts.h"

ConsumptionMode consumption_mode(const QString& setting) {
  // Any other text, including an empty setting, counts as paying first.
  return setting == "后结算" ? ConsumptionMode::PayLater : ConsumptionMode::PayFirst;
}

const std::vector<DiscountEntry>& discount_entries() {
  static const std::vector<DiscountEntry> entries = {
      {"不打折", 0}, {"9.5折", 95}, {"9.0折", 9}, {"8.5折", 85}, {"8.0折", 8}, {"7.5折", 75},
      {"7.0折", 7},  {"6.5折", 65}, {"6.0折", 6}, {"5.5折", 55}, {"5.0折", 5},
  };
  return entries;
}

// Example: 95 gives "0.95" and 85 gives "0.85".
Rate discount_rate(int value) { return Rate::from_text("0." + QString::number(value)); }

CheckoutAmounts::CheckoutAmounts(ConsumptionMode mode, Money total, Money deposit)
    : mode_(mode), total_(total), deposit_(deposit), charged_(total - deposit) {}

void CheckoutAmounts::apply_discount(int value) {
  // Example: 200.00 consumed at value 95 charges 190.00. Value 0 restores 200.00.
  charged_ = value == 0 ? consumed() : consumed().times(discount_rate(value));
}

void CheckoutAmounts::round_to_yuan() { charged_ = charged_.rounded_to(kYuan); }

void CheckoutAmounts::drop_small_change() { charged_ = charged_.floored_to(kYuan); }

Money CheckoutAmounts::receivable() const {
  // Example: charge 190.00 and deposit 50.00 give a receivable of 240.00 when paying first.
  return mode_ == ConsumptionMode::PayFirst ? charged_ + deposit_ : charged_;
}

PaymentCheck check_payment(const QString& received, Money due) {
  const std::optional<Money> paid = typed_amount(received);
  if (!received.isEmpty() && !paid) return PaymentCheck::NotAnAmount;
  // Example: 99.50 typed against 100.00 due is 0.50 short and passes. An empty box against 80.00
  // due is Short, not Empty.
  if ((paid.value_or(Money()) - due).whole_yuan() < 0) return PaymentCheck::Short;
  if (received.isEmpty()) return PaymentCheck::Empty;
  return PaymentCheck::Ok;
}

QString payment_refusal(PaymentCheck check, const QString& box) {
  switch (check) {
    case PaymentCheck::NotAnAmount: return amount_refusal(box);
    case PaymentCheck::Short: return "您收的金额不对把，请核对！";
    case PaymentCheck::Empty: return "请输入金额";
    case PaymentCheck::Ok: break;
  }
  // Ok gives empty text.
  return {};
}
