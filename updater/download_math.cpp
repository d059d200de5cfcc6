/*
 * Pure helpers for the ranged download: they parse a Content-Range answer, build a Range request
 * value, turn byte counts and times into a percent and a speed, and read the chunk-size setting.
 * None of them keeps state; RangeDownloader calls them for each chunk.
 */
#include "download_math.h"

#include <cmath>
#include <limits>

#include "helpers.h"

namespace download {

namespace {

// A decimal number that fills the whole text, or nullopt.
std::optional<std::int64_t> whole_number(const QByteArray& text) {
  // More than 18 digits could exceed int64, whose largest value has 19, so longer texts are
  // refused. A sign, a space or an empty text also gives nullopt.
  if (text.isEmpty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<ContentRange> parse_content_range(const QByteArray& header) {
  QByteArray text = header.trimmed();
  // The unit is matched case-insensitively and only as a prefix, then its five letters are
  // dropped.
  if (!text.toLower().startsWith("bytes")) return std::nullopt;
  text = text.mid(5).trimmed();
  const qsizetype slash = text.indexOf('/');
  if (slash < 0) return std::nullopt;
  const QByteArray span = text.left(slash).trimmed();
  const QByteArray total = text.mid(slash + 1).trimmed();

  ContentRange range;
  // "*" leaves total at -1.
  if (total != "*") {
    auto n = whole_number(total);
    if (!n) return std::nullopt;
    range.total = *n;
  }
  if (span == "*") {
    if (range.total < 0) return std::nullopt;
    return range;
  }
  const qsizetype dash = span.indexOf('-');
  if (dash < 0) return std::nullopt;
  auto first = whole_number(span.left(dash).trimmed());
  auto last = whole_number(span.mid(dash + 1).trimmed());
  // "bytes 0-1023/5000" gives first 0, last 1023 and total 5000; "bytes 1023-0/5000" and "bytes
  // 0-5000/5000" are refused, since last may neither precede first nor reach the total.
  if (!first || !last || *last < *first) return std::nullopt;
  if (range.total >= 0 && *last >= range.total) return std::nullopt;
  range.first = *first;
  range.last = *last;
  return range;
}

// Truncates: 512 of 1000 gives 51.
int percent_of(std::int64_t done, std::int64_t total) {
  if (total <= 0) return 0;
  // 128-bit product: no size a server may announce overflows it.
  return static_cast<int>(static_cast<__int128>(done) * 100 / total);
}

QByteArray range_header_value(std::int64_t position, std::int64_t chunk_bytes) {
  // The end is inclusive: position 10240 with 10240 bytes gives "bytes=10240-20479".
  return "bytes=" + QByteArray::number(position) + "-" + QByteArray::number(position + chunk_bytes - 1);
}

int speed_kb_per_s(std::int64_t chunk_bytes, std::int64_t elapsed_ms) {
  if (elapsed_ms <= 0) return 0;
  // bytes / 1.024 / ms equals bytes × 1000 / 1024 / ms, that is KiB per second: 10240 bytes in 500
  // ms gives 20.
  return static_cast<int>(static_cast<double>(chunk_bytes) / 1.024 / static_cast<double>(elapsed_ms));
}

std::uint8_t buffer_size_from_text(const QString& text) {
  const double value = std::trunc(text_to_number(text));
  // Out of the range of a 64-bit integer the low bits are meaningless; such a text counts as 0.
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
  // Keeping the low byte of the two's-complement value turns "-1" into 255.
  return static_cast<std::uint8_t>(static_cast<std::int64_t>(value) & 0xFF);
}

std::int64_t chunk_bytes_for(std::uint8_t kilobytes) {
  // 10 gives 10240 bytes and 0 gives 4096.
  return static_cast<std::int64_t>(kilobytes == 0 ? 4 : kilobytes) * 1024;
}

}  // namespace download
