#include "money.h"

#include <QRegularExpression>

#include <algorithm>
#include <string>

#include "number_text.h"

namespace {

using Wide = __int128;

Money saturated(Wide cents) {
  return Money::from_cents(static_cast<std::int64_t>(std::clamp<Wide>(cents, -Money::kMaxCents, Money::kMaxCents)));
}

// The quotient rounded half away from zero (denominator above zero).
Wide divide_rounded(Wide numerator, Wide denominator) {
  Wide quotient = numerator / denominator;
  Wide remainder = numerator % denominator;
  if (remainder < 0) remainder = -remainder;
  if (2 * remainder >= denominator) quotient += numerator < 0 ? -1 : 1;
  return quotient;
}

// The decimal digits of a magnitude, at least one.
std::string digits_of(std::int64_t cents) {
  const Wide magnitude = cents < 0 ? -Wide(cents) : Wide(cents);
  return std::to_string(static_cast<unsigned long long>(magnitude));
}

// The digits of a number with one more added to the last place ("199" gives "200", "99" gives "100").
std::string increment(std::string digits) {
  for (auto i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  return "1" + digits;
}

// The magnitude of a written number with its point moved `shift` places to the right, rounded to
// a whole number half away from zero; anything above bound reads as bound + 1.
Wide whole_part_rounded(const NumberPrefix& n, std::int64_t shift, Wide bound) {
  const std::int64_t point = n.point + n.exponent + shift;  // digits before the new point
  const auto size = static_cast<std::int64_t>(n.digits.size());
  Wide whole = 0;
  for (std::int64_t i = 0; i < std::max<std::int64_t>(point, 0); ++i) {
    whole = whole * 10 + (i < size ? n.digits[static_cast<size_t>(i)] - '0' : 0);
    if (whole > bound) return bound + 1;
  }
  if (point >= 0 && point < size && n.digits[static_cast<size_t>(point)] >= '5') ++whole;
  return whole;
}

}  // namespace

Rate Rate::from_text(const QString& text) {
  const NumberPrefix n = scan_number_prefix(text);
  constexpr std::int64_t kMaxPlaces = 18;
  const auto size = static_cast<std::int64_t>(n.digits.size());
  const std::int64_t places = std::clamp<std::int64_t>(size - n.point - n.exponent, 0, kMaxPlaces);
  Wide numerator = 0;
  // The digits up to the last kept place, read with the point moved `places` to the right.
  const std::int64_t last = n.point + n.exponent + places;
  for (std::int64_t i = 0; i < last; ++i) {
    numerator = numerator * 10 + (i < size ? n.digits[static_cast<size_t>(i)] - '0' : 0);
    if (numerator > INT64_MAX) {
      numerator = INT64_MAX;
      break;
    }
  }
  std::int64_t denominator = 1;
  for (std::int64_t i = 0; i < places; ++i) denominator *= 10;
  const auto value = static_cast<std::int64_t>(numerator);
  return Rate{n.negative ? -value : value, denominator};
}

Money Money::from_text(const QString& text) {
  const NumberPrefix n = scan_number_prefix(text);
  if (n.empty()) return Money();
  const Wide cents = whole_part_rounded(n, 2, kMaxCents);
  return saturated(n.negative ? -cents : cents);
}

QString Money::to_text() const {
  std::string digits = digits_of(cents_);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  digits.insert(digits.size() - 2, ".");
  return QString::fromLatin1((cents_ < 0 ? "-" : "") + digits);
}

QString Money::to_plain_text() const {
  if (cents_ == 0) return "0";
  constexpr size_t kSignificant = 13;
  std::string digits = digits_of(cents_);
  // Power of ten of the leading digit: cents put it two places lower.
  auto leading = static_cast<std::int64_t>(digits.size()) - 3;
  if (digits.size() > kSignificant) {
    const bool up = digits[kSignificant] >= '5';
    digits.resize(kSignificant);
    if (up) digits = increment(digits);
    if (digits.size() > kSignificant) {
      digits.pop_back();
      ++leading;
    }
  }
  std::string text;
  if (leading >= static_cast<std::int64_t>(kSignificant)) {
    digits.erase(digits.find_last_not_of('0') + 1);
    text = digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    const std::string power = std::to_string(leading);
    text += "e+" + std::string(power.size() < 2 ? 1 : 0, '0') + power;
  } else {
    // Fixed form: the kept digits, zeros in the places rounded away, the point before the cents.
    digits.resize(static_cast<size_t>(leading + 3), '0');
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    digits.insert(digits.size() - 2, ".");
    digits.erase(digits.find_last_not_of('0') + 1);
    if (digits.back() == '.') digits.pop_back();
    text = digits;
  }
  return QString::fromLatin1((cents_ < 0 ? "-" : "") + text);
}

Money Money::rounded_to(Money unit) const {
  if (unit.cents_ <= 0) return *this;
  return saturated(divide_rounded(cents_, unit.cents_) * unit.cents_);
}

Money Money::floored_to(Money unit) const {
  if (unit.cents_ <= 0) return *this;
  Wide units = Wide(cents_) / unit.cents_;
  if (Wide(cents_) % unit.cents_ < 0) --units;
  return saturated(units * unit.cents_);
}

Money Money::times(std::int64_t count) const { return saturated(Wide(cents_) * count); }

Money Money::times(Rate rate) const {
  if (rate.denominator == 0) return Money();
  Wide numerator = Wide(cents_) * rate.numerator;
  Wide denominator = rate.denominator;
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  return saturated(divide_rounded(numerator, denominator));
}

Money operator+(Money a, Money b) { return saturated(Wide(a.cents_) + b.cents_); }
Money operator-(Money a, Money b) { return saturated(Wide(a.cents_) - b.cents_); }

std::optional<Money> typed_amount(const QString& text) {
  static const QRegularExpression amount(R"(^([0-9]{1,12}([.][0-9]{0,2})?|[.][0-9]{1,2})$)");
  if (!amount.match(text).hasMatch()) return std::nullopt;
  return Money::from_text(text);
}

QString amount_refusal(const QString& box) { return box + "请填写不小于0的金额，最多两位小数"; }
