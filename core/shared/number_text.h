#pragma once
#include <QString>

#include <cstdint>
#include <string>

// The longest numeric start of a text, as typed figures are read everywhere: leading blanks
// skipped, one optional sign, digits with at most one decimal point, and an exponent only when
// digits follow its "e". No hex, "inf" or "nan", and no locale: the point is always ".".
struct NumberPrefix {
  bool negative = false;
  std::string digits;          // every digit written, integer part then fraction
  std::int64_t point = 0;      // how many of the digits stand before the decimal point
  std::int64_t exponent = 0;   // power of ten written after "e", kept within kMaxExponent
  bool empty() const { return digits.empty(); }

  static constexpr std::int64_t kMaxExponent = 100000;
};

NumberPrefix scan_number_prefix(const QString& text);
