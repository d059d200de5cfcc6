/*
 * Checks CheckoutAmounts, the arithmetic of a checkout. A consumption mode, total and deposit go
 * in. Discount, rounding and dropping steps are applied in the order the cashier takes them, and
 * the receivable and charged amounts come out as text. Later cases cover the list of discount
 * entries, how typed payments are judged against the receivable, and the remark built from the
 * amounts.
 */
#include <gtest/gtest.h>

#include "frontdesk/stores/checkout_amounts.h"
#include "frontdesk/stores/checkout_collect.h"

namespace {

// Goes through Money::from_text, so every case states its amounts as the cashier would type them.
Money yuan(const char* text) { return Money::from_text(text); }

// One step the cashier takes: a discount entry value, or rounding (-1), or dropping (-2).
constexpr int kRound = -1;
// Both codes are negative, so they can never be mistaken for a discount entry value, which is 0 or
// positive.
constexpr int kDrop = -2;

// Sends each step code to the matching CheckoutAmounts call; any other number is passed on as a
// discount entry value.
void take(CheckoutAmounts& a, int step) {
  if (step == kRound) a.round_to_yuan();
  else if (step == kDrop) a.drop_small_change();
  else a.apply_discount(step);
}

}  // namespace

TEST(CheckoutAmounts, StepsAfterTheMealWorkOnTheTotalWithoutTheDeposit) {
  struct Case {
    ConsumptionMode mode;
    const char* total;
    const char* deposit;
    std::vector<int> steps;
    // Receivable is what the customer is asked for and charged is the meal amount. Paying later,
    // both are the total less the deposit after the steps: 238 − 100 = 138.00, and 9 gives 124.20.
    // Paying first, the receivable adds the whole deposit back: 100 + 124.20 = 224.20.
    const char* receivable;
    const char* charged;
  } cases[] = {
      {ConsumptionMode::PayLater, "238", "100", {}, "138.00", "138.00"},
      {ConsumptionMode::PayLater, "238", "100", {9}, "124.20", "124.20"},
      {ConsumptionMode::PayLater, "238", "100", {9, kRound}, "124.00", "124.00"},
      {ConsumptionMode::PayLater, "238", "100", {9, kRound, 0}, "138.00", "138.00"},
      {ConsumptionMode::PayLater, "238", "100", {95, 9}, "124.20", "124.20"},  // a discount replaces the last
      {ConsumptionMode::PayLater, "99.99", "0", {kDrop}, "99.00", "99.00"},
      {ConsumptionMode::PayLater, "99.50", "0", {kRound}, "100.00", "100.00"},
      {ConsumptionMode::PayLater, "99.49", "0", {kRound}, "99.00", "99.00"},
      {ConsumptionMode::PayLater, "38.90", "0", {kDrop, kDrop}, "38.00", "38.00"},
      {ConsumptionMode::PayLater, "10.00", "0", {kDrop}, "10.00", "10.00"},
      {ConsumptionMode::PayLater, "0.33", "0", {85}, "0.28", "0.28"},  // 0.2805 to the nearest cent
      {ConsumptionMode::PayLater, "0.10", "0", {55}, "0.06", "0.06"},  // 0.055: half away from zero
      // Paying first the deposit is collected whole and refunded at clearing: never discounted.
      {ConsumptionMode::PayFirst, "238", "100", {}, "238.00", "138.00"},
      {ConsumptionMode::PayFirst, "238", "100", {9}, "224.20", "124.20"},
      {ConsumptionMode::PayFirst, "238", "100", {9, kRound}, "224.00", "124.00"},
      {ConsumptionMode::PayFirst, "238.70", "100.50", {kDrop}, "238.50", "138.00"},
  };
  // The cases share no state. {9, kRound, 0} comes back to 138.00, so entry 0 clears the discount
  // and the rounding taken after it. {95, 9} gives 124.20 rather than 138 × 0.95 × 0.9, because
  // the second discount replaces the first.
  for (const Case& c : cases) {
    CheckoutAmounts a(c.mode, yuan(c.total), yuan(c.deposit));
    for (int step : c.steps) take(a, step);
    // The streamed total and step count tell which case failed, since the cases have no names.
    EXPECT_EQ(a.receivable().to_text(), c.receivable) << c.total << " steps " << c.steps.size();
    EXPECT_EQ(a.charged().to_text(), c.charged) << c.total;
  }
}

TEST(CheckoutAmounts, TheElevenDiscountEntries) {
  struct Entry {
    const char* caption;
    int value;
    // A one-digit value means tenths and a two-digit value hundredths: 95 gives 138 × 0.95 =
    // 131.10, 9 gives 124.20, and 5 gives 69.00.
    const char* of_138;  // 238 total, 100 deposit, after the meal
  } expected[] = {{"不打折", 0, "138.00"}, {"9.5折", 95, "131.10"}, {"9.0折", 9, "124.20"},
                  {"8.5折", 85, "117.30"}, {"8.0折", 8, "110.40"}, {"7.5折", 75, "103.50"},
                  {"7.0折", 7, "96.60"},   {"6.5折", 65, "89.70"},  {"6.0折", 6, "82.80"},
                  {"5.5折", 55, "75.90"},  {"5.0折", 5, "69.00"}};
  const auto& entries = discount_entries();
  // Stops here when the list has another length, so the loop never indexes expected past its end.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].caption, expected[i].caption);
    EXPECT_EQ(entries[i].value, expected[i].value);
    // A fresh object for each entry, so each entry is measured on 138 alone and never on top of an
    // earlier discount.
    CheckoutAmounts a(ConsumptionMode::PayLater, yuan("238"), yuan("100"));
    a.apply_discount(entries[i].value);
    EXPECT_EQ(a.receivable().to_text(), expected[i].of_138) << expected[i].caption;
  }
}

TEST(CheckoutAmounts, ShortfallOfAWholeYuanIsRefusedAndTheChangeIsPlainText) {
  CheckoutAmounts a(ConsumptionMode::PayLater, yuan("50"), yuan("0"));
  using enum PaymentCheck;
  struct Case {
    const char* received;
    const char* change;
    // Against 50, a shortfall under one whole yuan is Ok (49.5 and 49.01). One yuan or more is
    // Short (49, 48.9). Empty text counts as zero, which is 50 short.
    PaymentCheck check;
  } cases[] = {{"49.5", "-0.5", Ok},       {"48.9", "-1.1", Short},      {"49.01", "-0.99", Ok},
               {"49", "-1", Short},        {"100", "50", Ok},            {"", "-50", Short},
               {"50.", "0", Ok},           {"5O", "-45", NotAnAmount},   {"abc", "-50", NotAnAmount},
               {"100abc", "50", NotAnAmount}, {"-100", "-150", NotAnAmount}, {"60.555", "10.56", NotAnAmount},
               {"1e3", "950", NotAnAmount}};
  for (const Case& c : cases) {
    // change() parses through Money::from_text, which keeps a leading number: "5O" reads 5 (−45),
    // "100abc" reads 100, "1e3" 1000, and "60.555" rounds to 60.56. check_payment refuses all of
    // these, and "-100", as NotAnAmount. to_plain_text drops trailing zeros, so 50.00 shows as
    // "50".
    EXPECT_EQ(a.change(yuan(c.received)).to_plain_text(), c.change) << c.received;
    EXPECT_EQ(check_payment(c.received, a.receivable()), c.check) << c.received;
  }
  // Nothing typed is refused as such only where it is not already short.
  EXPECT_EQ(check_payment("", yuan("0.50")), Empty);
  // Only the NotAnAmount text starts with the caption passed in; the Short and Empty texts are
  // fixed.
  EXPECT_EQ(payment_refusal(Short, "顾客实付"), "您收的金额不对把，请核对！");
  EXPECT_EQ(payment_refusal(Empty, "顾客实付"), "请输入金额");
  EXPECT_EQ(payment_refusal(NotAnAmount, "顾客实付"), "顾客实付请填写不小于0的金额，最多两位小数");
}

TEST(CheckoutAmounts, ModeAndRemark) {
  EXPECT_EQ(consumption_mode("后结算"), ConsumptionMode::PayLater);
  EXPECT_EQ(consumption_mode("先结算"), ConsumptionMode::PayFirst);
  // Only 后结算 is shown selecting PayLater; empty text falls to PayFirst.
  EXPECT_EQ(consumption_mode(""), ConsumptionMode::PayFirst);

  CheckoutAmounts later(ConsumptionMode::PayLater, yuan("238"), yuan("100"));
  later.apply_discount(9);
  // 应收 shows the amount before the discount (138.00). 找零 is the 130 received less the discounted
  // 124.20, which is 5.80.
  EXPECT_EQ(checkout_remark(later, "130", "124.20", "9.0折"),
            "应收：138.00 | 顾客实付：130.00 | 找零：5.80 |  优惠后：124.20 |  打折标准：9.0折");
  CheckoutAmounts first(ConsumptionMode::PayFirst, yuan("238"), yuan("100"));
  // Paying first, 250 − 238.00 gives 12.00. In this mode the expected text has two spaces before
  // the bar that follows the change.
  EXPECT_EQ(checkout_remark(first, "250", "238.00", "不打折"),
            "应收：238.00 | 顾客实付：250.00 | 找零：12.00  |  优惠后：238.00 |  打折标准：不打折");
}
