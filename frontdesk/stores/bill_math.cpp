/*
 * Works out the order window's bill from the party counts, the per-person prices, the cart and the
 * settings, with no widgets involved. compute_bill turns the counts into person amounts, tableware
 * and deposit, and sums the cart by kind. It rebuilds the total only when the hot-pot mode is
 * known. compute_second_consumption prices only what changed since the window opened: the count
 * differences and the pending lines. All sums go through Money, and texts come back either plain
 * or with two decimals.
 */
#include "frontdesk/stores/bill_math.h"

#include <cmath>

#include "helpers.h"

namespace {

Money money(const QString& text) { return Money::from_text(text); }

// Sums the amounts of the lines of one kind, once per line that carries the kind's key.
Money sum_lines(const std::vector<BillLine>& lines, QString BillLine::*key) {
  Money sum;
  for (const BillLine& line : lines)
    if (!(line.*key).isEmpty()) sum += money(line.amount);
  return sum;
}

}  // namespace

std::int64_t party_count(const QString& text) {
  double n = text_to_number(text);
  // Counts come from the buttons; anything absurd stored by hand is not a party.
  if (!std::isfinite(n) || std::fabs(n) > 1e9) return 0;
  // The cast cuts toward zero: 2.9 gives 2 and -1.5 gives -1.
  return static_cast<std::int64_t>(n);
}

// An empty box counts as 0, so a plus click shows "1".
QString party_count_plus(const QString& text) { return QString::number(party_count(text) + 1); }

QString party_count_minus(const QString& text) {
  std::int64_t n = party_count(text);
  // A count of 0 or below, including a stored negative one, becomes "0" rather than going lower.
  return n <= 0 ? QStringLiteral("0") : QString::number(n - 1);
}

std::optional<PriceTriple> stored_band_prices(const QString& band) {
  if (band.isEmpty()) return std::nullopt;
  QStringList fields = band.split('-');
  if (fields.size() < 3) return std::nullopt;
  // The first three dash-separated fields, in PriceTriple's member order. Further fields are
  // ignored and none are checked as numbers.
  return PriceTriple{fields[0], fields[1], fields[2]};
}

HotpotMode hotpot_mode(const QStringList& fields) {
  if (fields.size() < 2) return {};
  // fields[0] is the fee per table, and fields[1] must be exactly "是" for one base per table.
  // Example: {"20", "是"} gives a known mode with a 20 fee per table.
  return HotpotMode{true, fields[1] == "是", fields[0]};
}

BillFigures compute_bill(const BillInputs& in) {
  BillFigures out;
  const Money goods = sum_lines(in.cart, &BillLine::goods_id);
  const Money hotpot_lines = sum_lines(in.cart, &BillLine::potbase_id);

  const std::int64_t elder = party_count(in.elder_count), adult = party_count(in.adult_count),
                     child = party_count(in.child_count);
  const Money elder_amount = money(in.prices.elder).times(elder);
  const Money adult_amount = money(in.prices.adult).times(adult);
  const Money child_amount = money(in.prices.child).times(child);
  out.elder_amount = elder_amount.to_plain_text();
  out.adult_amount = adult_amount.to_plain_text();
  out.child_amount = child_amount.to_plain_text();
  out.elder_count = QString::number(elder);
  out.adult_count = QString::number(adult);
  out.child_count = QString::number(child);
  const std::int64_t persons = elder + adult + child;
  out.person_count = QString::number(persons);

  const Money persons_amount = elder_amount + adult_amount + child_amount;
  out.persons_amount = persons_amount.to_plain_text();
  out.persons_label = persons_amount.to_text();
  // Tableware is charged per person. Example: 2.00 for 5 persons gives 10.00.
  const Money tableware = money(in.tableware_price).times(persons);
  out.tableware_label = tableware.to_text();

  Money deposit;
  // A typed deposit keeps the box's text as the label exactly as typed, while the sum uses its
  // parsed amount.
  if (in.deposit_typed) {
    out.deposit_label = in.typed_deposit;
    out.custom_deposit = "真";
    deposit = money(in.typed_deposit);
  } else {
    out.custom_deposit = "假";
    deposit = money(in.deposit_per_person).times(persons);
    out.deposit_label = deposit.to_text();
  }

  Money total = money(in.shown_total);
  if (in.hotpot.known) {
    // With one base per table, the hot-pot lines in the cart are ignored and the fixed fee is
    // charged instead.
    const Money fee = in.hotpot.one_per_table ? money(in.hotpot.fee_per_table) : hotpot_lines;
    out.goods_label = goods.to_text();
    out.hotpot_label = fee.to_text();
    // Example: persons 150, deposit 50, goods 30, tableware 10 and fee 20 give a total of 260.00.
    total = persons_amount + deposit + goods + tableware + fee;
    out.total_label = total.to_text();
  }
  // When the hot-pot mode is unknown, the difference is taken from the unchanged shown total.
  out.this_visit = (total - money(in.panel_total)).to_text();
  return out;
}

SecondConsumptionFigures compute_second_consumption(const SecondConsumptionInputs& in) {
  SecondConsumptionFigures out;
  // Differences from the counts at opening, so a person who left gives a negative count and
  // negative amounts.
  out.elder_count = in.elder - in.opened_elder;
  out.adult_count = in.adult - in.opened_adult;
  out.child_count = in.child - in.opened_child;
  const Money elder = money(in.prices.elder).times(out.elder_count);
  const Money adult = money(in.prices.adult).times(out.adult_count);
  const Money child = money(in.prices.child).times(out.child_count);
  out.elder_amount = elder.to_plain_text();
  out.adult_amount = adult.to_plain_text();
  out.child_amount = child.to_plain_text();

  const std::int64_t added = out.elder_count + out.adult_count + out.child_count;
  const Money tableware = money(in.tableware_price).times(added);
  // A typed deposit charges nothing more for added persons. Otherwise the deposit per person is
  // charged for each added person.
  const Money deposit = in.deposit_typed ? Money() : money(in.deposit_per_person).times(added);
  const Money goods = sum_lines(in.lines, &BillLine::goods_id);
  const Money hotpot = sum_lines(in.lines, &BillLine::potbase_id);

  out.tableware_amount = tableware.to_text();
  out.deposit_amount = deposit.to_text();
  out.goods_amount = goods.to_text();
  out.hotpot_amount = hotpot.to_text();
  out.persons_amount = (elder + adult + child).to_text();
  // Example: one adult more at 58, tableware 2, deposit 10 and a goods line of 13.5 give 83.50.
  out.total_amount = (elder + adult + child + tableware + deposit + goods + hotpot).to_text();
  return out;
}
