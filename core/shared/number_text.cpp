/*
 * Reads a text's numeric start into a NumberPrefix in one left-to-right pass: blanks, sign, digits
 * with an optional point, then an exponent.
 */
#include "number_text.h"

#include <algorithm>

namespace {
bool is_digit(QChar c) { return c >= u'0' && c <= u'9'; }
}  // namespace

NumberPrefix scan_number_prefix(const QString& text) {
  NumberPrefix n;
  qsizetype i = 0;
  const qsizetype size = text.size();
  while (i < size && text[i].isSpace()) ++i;
  if (i < size && (text[i] == u'+' || text[i] == u'-')) n.negative = text[i++] == u'-';
  for (; i < size && is_digit(text[i]); ++i) n.digits += static_cast<char>(text[i].unicode());
  // Set before the fraction digits are added: "12.5" gives digits "125" and point 2.
  n.point = static_cast<std::int64_t>(n.digits.size());
  if (i < size && text[i] == u'.')
    for (++i; i < size && is_digit(text[i]); ++i) n.digits += static_cast<char>(text[i].unicode());
  // Without any digit the whole prefix is empty, so "-." also drops its sign.
  if (n.digits.empty()) return NumberPrefix{};
  if (i < size && (text[i] == u'e' || text[i] == u'E')) {
    qsizetype e = i + 1;
    bool negative_exponent = false;
    if (e < size && (text[e] == u'+' || text[e] == u'-')) negative_exponent = text[e++] == u'-';
    std::int64_t exponent = 0;
    for (; e < size && is_digit(text[e]); ++e)
      exponent = std::min(exponent * 10 + (text[e].unicode() - u'0'), NumberPrefix::kMaxExponent);
    // Kept only when a digit ends the run: "2e" and "2e+" keep exponent 0.
    if (e > i + 1 && is_digit(text[e - 1])) n.exponent = negative_exponent ? -exponent : exponent;
  }
  return n;
}
