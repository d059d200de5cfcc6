#pragma once
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

// A factor applied to an amount: a discount ("0.85"), a quantity with decimals ("1.5").
// Kept as an exact fraction, so 0.85 is 85/100 and not the double nearest to it.
struct Rate {
  std::int64_t numerator = 1;
  std::int64_t denominator = 1;

  // Read with the prefix rule of typed figures ("0.9" is 9/10, "abc" is 0); digits beyond the
  // eighteenth decimal place are dropped.
  static Rate from_text(const QString& text);
};

// An amount of money in exact cents. Every sum is made here, never in floating point; the
// results saturate at about ±9.2e16 yuan instead of wrapping round.
class Money {
 public:
  constexpr Money() = default;
  static constexpr Money from_cents(std::int64_t cents) { return Money(cents < -kMaxCents ? -kMaxCents : cents); }
  // A stored or typed text read with the prefix rule of typed figures ("12.5元" is 12.50,
  // "" and "abc" are 0, "1e3" is 1000.00), rounded to cents half away from zero.
  static Money from_text(const QString& text);

  constexpr std::int64_t cents() const { return cents_; }
  // The "%.2f" text: "12.50", "-3.10", "0.00".
  QString to_text() const;
  // The plain number text, "%.13g" of the exact value: "12.5", "28", "-0.1", "1e+13".
  QString to_plain_text() const;
  // The whole yuan, the fraction cut off toward zero (-0.50 gives 0, -12.30 gives -12).
  constexpr std::int64_t whole_yuan() const { return cents_ / 100; }

  // To a multiple of unit (kYuan, kJiao): the nearest with halves away from zero, or the one at
  // or below. A unit of zero or below leaves the amount as it is.
  Money rounded_to(Money unit) const;
  Money floored_to(Money unit) const;

  // The amount times a whole count, or times a rate rounded to cents half away from zero.
  Money times(std::int64_t count) const;
  Money times(Rate rate) const;

  Money operator-() const { return Money(-cents_); }
  friend Money operator+(Money a, Money b);
  friend Money operator-(Money a, Money b);
  Money& operator+=(Money b) { return *this = *this + b; }
  Money& operator-=(Money b) { return *this = *this - b; }
  friend constexpr auto operator<=>(Money, Money) = default;

  static constexpr std::int64_t kMaxCents = INT64_MAX;

 private:
  constexpr explicit Money(std::int64_t cents) : cents_(cents) {}
  std::int64_t cents_ = 0;
};

inline constexpr Money kYuan = Money::from_cents(100);
inline constexpr Money kJiao = Money::from_cents(10);

// What a money box accepts: a non-negative amount with at most two decimals, as typed ("12",
// "12.5", "0.50", ".5", "12."). Anything else is no amount: letters, a sign, an exponent, a third
// decimal, blanks, more than twelve whole digits, an empty box. Every money box of the program
// decides with this one function.
std::optional<Money> typed_amount(const QString& text);
// The message that refuses a money box's text, naming the box: "押金请填写不小于0的金额，最多两位小数".
QString amount_refusal(const QString& box);
