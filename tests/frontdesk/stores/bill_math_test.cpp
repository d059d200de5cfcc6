/*
 * Tests the bill arithmetic of the order window. compute_bill turns BillInputs (party counts,
 * three prices, tableware and deposit per person, cart lines, hotpot mode) into labels and counts.
 * compute_second_consumption prices a change to an opened party. Small helpers step the party
 * counters, pick prices from a stored band and parse the hotpot setting. Amounts are strings and
 * must stay exact to the cent.
 */
#include "frontdesk/stores/bill_math.h"

#include <gtest/gtest.h>

namespace {

// Per the cases, a line with the second key counts as goods and one with the third toward the
// hotpot base; a line may count in both or neither.
BillLine goods(const QString& amount) { return {amount, "7", ""}; }
BillLine base(const QString& amount) { return {amount, "", "3"}; }

// The worked example of the house: prices 48/58/28, tableware 2, deposit 20 per person.
BillInputs example() {
  BillInputs in;
  in.adult_count = "2";
  in.child_count = "1";
  in.prices = {"48", "58", "28"};
  in.tableware_price = "2";
  in.deposit_per_person = "20";
  in.cart = {goods("12.5"), base("30")};
  in.hotpot = hotpot_mode({"10", "否"});
  return in;
}

// change edits the example before computing; '-' in an expected label means the label is left
// unset.
struct BillCase {
  const char* name;
  void (*change)(BillInputs&);
  const char *persons, *tableware, *deposit, *goods, *hotpot, *total;
};

TEST(BillMath, FiguresOfTheBill) {
  const BillCase cases[] = {
      {"worked example, one base per person", [](BillInputs&) {}, "144.00", "6.00", "60.00", "12.50", "30.00",
       "252.50"},
      {"a fee of 15 per table ignores the base lines",
       [](BillInputs& in) { in.hotpot = hotpot_mode({"15", "是"}); }, "144.00", "6.00", "60.00", "12.50", "15.00",
       "237.50"},
      {"empty bill, one base per person",
       [](BillInputs& in) {
         in.adult_count = in.child_count = "";
         in.cart.clear();
       },
       "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"},
      {"empty bill, one base per table of 10",
       [](BillInputs& in) {
         in.adult_count = in.child_count = "";
         in.cart.clear();
         in.hotpot = hotpot_mode({"10", "是"});
       },
       "0.00", "0.00", "0.00", "0.00", "10.00", "10.00"},
      {"typed deposit counts as its value and is shown as typed",
       [](BillInputs& in) {
         // The typed deposit replaces 60.00: 144 + 6 + 100 + 12.50 + 30 = 292.50, and the label
         // shows the text as typed.
         in.deposit_typed = true;
         in.typed_deposit = "100";
       },
       "144.00", "6.00", "100", "12.50", "30.00", "292.50"},
      {"typed deposit that is not a number counts 0",
       [](BillInputs& in) {
         // Text that is not a number shows as typed but adds nothing: 252.50 - 60 = 192.50.
         in.deposit_typed = true;
         in.typed_deposit = "abc";
       },
       "144.00", "6.00", "abc", "12.50", "30.00", "192.50"},
      {"ticked box with an empty edit box",
       [](BillInputs& in) { in.deposit_typed = true; }, "144.00", "6.00", "", "12.50", "30.00", "192.50"},
      {"tenths add up exactly",
       [](BillInputs& in) {
         in.adult_count = in.child_count = "";
         // 0.1 + 0.2 + 0.3 must give exactly 0.60, which a floating-point sum does not promise.
         in.cart = {goods("0.1"), goods("0.2"), goods("0.3")};
       },
       "0.00", "0.00", "0.00", "0.60", "0.00", "0.60"},
      {"a large line keeps every cent",
       [](BillInputs& in) {
         in.adult_count = in.child_count = "";
         in.cart = {goods("1234567.89")};
       },
       "0.00", "0.00", "0.00", "1234567.89", "0.00", "1234567.89"},
      {"a line with both keys counts in both sums",
       [](BillInputs& in) { in.cart = {{"5", "1", "2"}}; }, "144.00", "6.00", "60.00", "5.00", "5.00", "220.00"},
      {"a line with neither key counts nowhere",
       [](BillInputs& in) { in.cart = {{"5", "", ""}}; }, "144.00", "6.00", "60.00", "0.00", "0.00", "210.00"},
      {"prices with cents", [](BillInputs& in) { in.prices = {"0", "38.5", "12.35"}; }, "89.35", "6.00", "60.00",
       "12.50", "30.00", "197.85"},
  };
  for (const BillCase& c : cases) {
    SCOPED_TRACE(c.name);
    BillInputs in = example();
    c.change(in);
    BillFigures f = compute_bill(in);
    EXPECT_EQ(f.persons_label, c.persons);
    EXPECT_EQ(f.tableware_label, c.tableware);
    EXPECT_EQ(f.deposit_label, c.deposit);
    EXPECT_EQ(f.goods_label.value_or("-"), c.goods);
    EXPECT_EQ(f.hotpot_label.value_or("-"), c.hotpot);
    EXPECT_EQ(f.total_label.value_or("-"), c.total);
  }
}

TEST(BillMath, CountsAmountsAndDepositMode) {
  BillInputs in = example();
  in.adult_count = "2";
  // Plain amounts drop trailing zeros: 2 × 38.5 = 77, plus the child's 28 gives 105.
  in.prices.adult = "38.5";
  BillFigures f = compute_bill(in);
  EXPECT_EQ(f.elder_count, "0");
  EXPECT_EQ(f.adult_count, "2");
  EXPECT_EQ(f.child_count, "1");
  EXPECT_EQ(f.person_count, "3");
  EXPECT_EQ(f.adult_amount, "77");
  EXPECT_EQ(f.child_amount, "28");
  EXPECT_EQ(f.persons_amount, "105");
  EXPECT_EQ(f.custom_deposit, "假");
  in.deposit_typed = true;
  EXPECT_EQ(compute_bill(in).custom_deposit, "真");
}

TEST(BillMath, UnknownHotpotModeKeepsTheTotal) {
  BillInputs in = example();
  // With only a fee, the mode is unknown: goods, hotpot and total stay unset, while this_visit is
  // the shown total 99.00 minus the panel total 40.00 = 59.00.
  in.hotpot = hotpot_mode({"10"});
  in.shown_total = "99.00";
  in.panel_total = "40.00";
  BillFigures f = compute_bill(in);
  EXPECT_FALSE(f.goods_label);
  EXPECT_FALSE(f.hotpot_label);
  EXPECT_FALSE(f.total_label);
  EXPECT_EQ(f.persons_label, "144.00");  // the rest is current
  EXPECT_EQ(f.this_visit, "59.00");
}

TEST(BillMath, ThisVisitAgainstTheTotalAtTheClick) {
  BillInputs in = example();
  // this_visit is the new total less panel_total: equal totals give 0.00, 252.50 - 300 gives
  // -47.50, and an empty panel total counts as 0.
  in.panel_total = "252.50";
  EXPECT_EQ(compute_bill(in).this_visit, "0.00");  // unchanged, never "-0.00"
  in.panel_total = "300";
  EXPECT_EQ(compute_bill(in).this_visit, "-47.50");
  in.panel_total = "";
  EXPECT_EQ(compute_bill(in).this_visit, "252.50");
}

TEST(BillMath, PartyCounters) {
  struct {
    const char* box;
    const char* plus;
    const char* minus;
  } cases[] = {{"", "1", "0"}, {"0", "1", "0"}, {"2", "3", "1"}, {"1", "2", "0"}, {"-3", "-2", "0"},
               {"abc", "1", "0"}, {"2.7", "3", "1"}};
  // Box text counts as its integer part, and text that is not a number as 0. Plus adds one even to
  // a negative count; minus never goes below 0, so -3 gives -2 and 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    EXPECT_EQ(party_count_plus(c.box), c.plus);
    EXPECT_EQ(party_count_minus(c.box), c.minus);
  }
  // Three minus clicks from 2.
  QString box = "2";
  QStringList seen;
  for (int i = 0; i < 3; ++i) seen << (box = party_count_minus(box));
  EXPECT_EQ(seen, QStringList({"1", "0", "0"}));
}

TEST(BillMath, PricesOfTheBill) {
  const PriceTriple now{"48", "58", "28"};
  struct {
    const char* band;
    const char* elder;
    const char* adult;
    const char* child;
  } cases[] = {
      {"40-60-30", "40", "60", "30"},  // frozen at the opening, whatever the band now
      {"", "48", "58", "28"},          // a new bill charges the band in force
      {"40-60", "48", "58", "28"},     // an incomplete band falls back to the current prices
      {"40", "48", "58", "28"},
      {"40-60-30-5", "40", "60", "30"},
  };
  // A band of at least three parts gives its first three as elder, adult and child; a shorter band
  // gives no value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.band);
    // The order window charges the stored band when it is whole, the band in force otherwise.
    const PriceTriple p = stored_band_prices(c.band).value_or(now);
    EXPECT_EQ(p.elder, c.elder);
    EXPECT_EQ(p.adult, c.adult);
    EXPECT_EQ(p.child, c.child);
  }
}

TEST(BillMath, HotpotSetting) {
  // The mode is known only with both fields, and one per table only when the second field is 是.
  EXPECT_FALSE(hotpot_mode({}).known);
  EXPECT_FALSE(hotpot_mode({"10"}).known);
  HotpotMode per_table = hotpot_mode({"10", "是"});
  EXPECT_TRUE(per_table.known);
  EXPECT_TRUE(per_table.one_per_table);
  EXPECT_EQ(per_table.fee_per_table, "10");
  EXPECT_FALSE(hotpot_mode({"10", "否"}).one_per_table);
  EXPECT_FALSE(hotpot_mode({"10", ""}).one_per_table);
}

struct SecondCase {
  const char* name;
  std::int64_t elder, adult, child;
  bool typed;
  std::vector<BillLine> lines;
  std::int64_t d_elder, d_adult, d_child;
  const char *persons, *tableware, *deposit, *goods, *hotpot, *total;
};

TEST(BillMath, SecondConsumption) {
  // Opened with two adults at the bill's prices 40/60/30, tableware 2, deposit 20.
  const SecondCase cases[] = {
      {"nothing changed", 0, 2, 0, false, {}, 0, 0, 0, "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"},
      {"one more adult and a drink", 0, 3, 0, false, {goods("8")}, 0, 1, 0, "60.00", "2.00", "20.00", "8.00",
       "0.00", "90.00"},
      {"one adult left", 0, 1, 0, false, {}, 0, -1, 0, "-60.00", "-2.00", "-20.00", "0.00", "0.00", "-82.00"},
      {"typed deposit is not charged again", 1, 2, 1, true, {base("25.5")}, 1, 0, 1, "70.00", "4.00", "0.00",
       "0.00", "25.50", "99.50"},
  };
  // One more adult with a drink: 60 + 2 + 20 + 8 = 90.00. One adult leaving: -82.00. With a typed
  // deposit, an elder and a child cost 40 + 30 = 70.00, tableware 4.00 and no deposit, and the
  // 25.5 base line makes 99.50.
  for (const SecondCase& c : cases) {
    SCOPED_TRACE(c.name);
    SecondConsumptionInputs in;
    in.elder = c.elder;
    in.adult = c.adult;
    in.child = c.child;
    in.opened_adult = 2;
    in.prices = {"40", "60", "30"};
    in.tableware_price = "2";
    in.deposit_per_person = "20";
    in.deposit_typed = c.typed;
    in.lines = c.lines;
    SecondConsumptionFigures f = compute_second_consumption(in);
    EXPECT_EQ(f.elder_count, c.d_elder);
    EXPECT_EQ(f.adult_count, c.d_adult);
    EXPECT_EQ(f.child_count, c.d_child);
    EXPECT_EQ(f.persons_amount, c.persons);
    EXPECT_EQ(f.tableware_amount, c.tableware);
    EXPECT_EQ(f.deposit_amount, c.deposit);
    EXPECT_EQ(f.goods_amount, c.goods);
    EXPECT_EQ(f.hotpot_amount, c.hotpot);
    EXPECT_EQ(f.total_amount, c.total);
  }
}

}  // namespace
