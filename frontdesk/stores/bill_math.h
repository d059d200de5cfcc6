#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/state/settings_record.h"
#include "money.h"

// The bill of the order window as pure arithmetic: what the party, the prices, the cart and the
// settings come to. Every sum is in exact cents; texts are read the way typed figures are.

// One line of the cart or of the second-consumption list: its amount and which kind it is.
struct BillLine {
  QString amount;      // the line amount as a plain number text ("13.5")
  QString goods_id;    // not empty for a goods line
  QString potbase_id;  // not empty for a hot-pot line
};

// A party count as stored in a count box; an empty or non-numeric text is 0 persons, a fraction
// is cut off.
std::int64_t party_count(const QString& text);
// The count box after a plus click (an empty box becomes 1) and after a minus click (never below 0).
QString party_count_plus(const QString& text);
QString party_count_minus(const QString& text);

// The per-person prices frozen in a bill's 时间段 when it holds three of them (the bill then
// charges them; otherwise the prices in force now).
std::optional<PriceTriple> stored_band_prices(const QString& band);

// The 锅底 setting: the fee per table and whether one base serves the whole table. Unknown
// (fewer than two fields) leaves the hot-pot and total figures as they were.
struct HotpotMode {
  bool known = false;
  bool one_per_table = false;
  QString fee_per_table;
};
HotpotMode hotpot_mode(const QStringList& fields);

struct BillInputs {
  QString elder_count, adult_count, child_count;  // the count boxes as they stand
  PriceTriple prices;                              // what one person of each kind pays
  QString tableware_price;                         // 餐具 per person
  QString deposit_per_person;                      // 押金 per person
  bool deposit_typed = false;                      // the 自定义押金 box is ticked
  QString typed_deposit;                           // the deposit edit box
  std::vector<BillLine> cart;
  HotpotMode hotpot;
  QString shown_total;  // the total label before this run (kept when the hot-pot mode is unknown)
  QString panel_total;  // the total of the bill when the table was clicked on the floor
};

struct BillFigures {
  QString elder_count, adult_count, child_count;  // the count labels, plain texts
  QString person_count;                           // plain text
  QString elder_amount, adult_amount, child_amount, persons_amount;  // plain texts
  QString persons_label;    // two decimals
  QString tableware_label;  // two decimals
  QString deposit_label;    // the typed text as it stands, or the computed deposit
  QString custom_deposit;   // "真" typed, "假" computed
  // Absent when the hot-pot mode is unknown: those labels keep their texts.
  std::optional<QString> goods_label, hotpot_label, total_label;
  QString this_visit;  // the total now minus the total at the click, two decimals
};

BillFigures compute_bill(const BillInputs& in);

// What the party owes (or gets back) in pay-first mode for what changed since the window opened.
struct SecondConsumptionInputs {
  std::int64_t elder = 0, adult = 0, child = 0;                 // the counts now
  std::int64_t opened_elder = 0, opened_adult = 0, opened_child = 0;  // when the window opened
  PriceTriple prices;  // the bill's own prices, never today's
  QString tableware_price;
  QString deposit_per_person;
  bool deposit_typed = false;
  std::vector<BillLine> lines;  // the pending second-consumption lines
};

struct SecondConsumptionFigures {
  std::int64_t elder_count = 0, adult_count = 0, child_count = 0;  // persons added (negative: left)
  QString elder_amount, adult_amount, child_amount;               // plain texts
  QString persons_amount, tableware_amount, deposit_amount, goods_amount, hotpot_amount, total_amount;  // two decimals
};

SecondConsumptionFigures compute_second_consumption(const SecondConsumptionInputs& in);
