/*
 * Shared helpers for local time as text, paths below the run folder, file writes, byte sizes for
 * display, lenient text-to-number reading and checks on version text. Each function stands alone;
 * the overloads that take a QDateTime give fixed results for a given moment.
 */
#include "helpers.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "number_text.h"

namespace {
QString two(int n) { return QString::asprintf("%02d", n); }
}  // namespace

QString format_local_time(int form) { return format_local_time(form, QDateTime::currentDateTime()); }

QString format_local_time(int form, const QDateTime& at) {
  const QDate d = at.date();
  const QTime t = at.time();
  const QString year = QString::number(d.year());
  // Form 1 uses Chinese units, form 2 is the date alone, and any other form gives date and time
  // with dashes and colons.
  switch (form) {
    case 1:
      return year + "年" + two(d.month()) + "月" + two(d.day()) + "日" + two(t.hour()) + "时" + two(t.minute()) +
             "分" + two(t.second()) + "秒";
    case 2:
      return year + "-" + two(d.month()) + "-" + two(d.day());
    default:
      return year + "-" + two(d.month()) + "-" + two(d.day()) + " " + two(t.hour()) + ":" + two(t.minute()) + ":" +
             two(t.second());
  }
}

QString make_time_serial() { return make_time_serial(QDateTime::currentDateTime()); }

QString make_time_serial(const QDateTime& at) {
  const QDate d = at.date();
  const QTime t = at.time();
  QString s;
  // The parts are joined without padding, so the serial's length varies: month 1 adds one digit,
  // month 11 adds two.
  for (int n : {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()}) s += QString::number(n);
  return s;
}

QString extract_text_between(const QString& text, const QString& left, const QString& right) {
  qsizetype start = text.indexOf(left, 0, Qt::CaseInsensitive);
  // A missing left marker starts at the beginning; for example, "x]y" with "[" and "]" gives "x",
  // and a missing right marker takes the rest.
  start = start < 0 ? 0 : start + left.size();
  qsizetype end = text.indexOf(right, start, Qt::CaseInsensitive);
  if (end < 0) return text.mid(start);
  return text.mid(start, end - start);
}

QString get_current_directory() {
  QString dir = QDir::currentPath();
  while (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
  return dir;
}

QString run_file(const QString& relative) { return get_current_directory() + "/" + relative; }

bool make_directory(const QString& folder, const QString& name) {
  QString path = folder.endsWith('/') ? folder + name : folder + "/" + name;
  // Any existing entry, file or folder, gives false; mkdir makes only the last level.
  if (QFileInfo::exists(path)) return false;
  return QDir().mkdir(path);
}

bool write_bytes_file(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite | QIODevice::Truncate)) return false;
  const bool ok = f.write(bytes) == bytes.size();
  f.close();
  // Checking the error after close also catches a failed flush.
  return ok && f.error() == QFileDevice::NoError;
}

QString format_byte_size(std::int64_t bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes < 1024) return QString::number(bytes) + " bytes";
  // Three significant digits, cut (not rounded), as the shell shows them; each unit is used
  // from 1.00 up to 999, and from 1000 of a unit the next unit shows 0.97 and up.
  static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  long double value = static_cast<long double>(bytes) / 1024.0L;
  int unit = 0;
  // For example, 1024000 bytes is 1000 KB, so it moves on to 0.9765625 MB, shown cut to 0.97 MB;
  // 1536 bytes gives 1.50 KB.
  while (value >= 1000.0L && unit < 5) {
    value /= 1024.0L;
    ++unit;
  }
  int decimals = value < 10.0L ? 2 : value < 100.0L ? 1 : 0;
  long double scale = std::pow(10.0L, decimals);
  long double cut = std::floor(value * scale + 1e-9L) / scale;
  return QString::asprintf("%.*Lf %s", decimals, cut, units[unit]);
}

double text_to_number(const QString& text) {
  // Counts and flags of long lists are plain digits: up to 15 of them are a double exactly.
  if (!text.isEmpty() && text.size() <= 15) {
    std::int64_t whole = 0;
    bool plain = true;
    for (const QChar c : text) {
      if (c < u'0' || c > u'9') {
        plain = false;
        break;
      }
      whole = whole * 10 + (c.unicode() - u'0');
    }
    // For example, "0042" gives 42 here; a sign, a point, an empty text or more than 15 characters
    // falls through to the general reading.
    if (plain) return static_cast<double>(whole);
  }
  const NumberPrefix n = scan_number_prefix(text);
  if (n.empty()) return 0;
  const auto point = static_cast<std::string::size_type>(n.point);
  // The prefix's digits are split at point and given its exponent; for example, digits 125, point
  // 2 and exponent 0 write "12.5e0" for from_chars.
  const std::string written = (n.negative ? "-" : "") + n.digits.substr(0, point) + "." + n.digits.substr(point) +
                              "e" + std::to_string(n.exponent);
  double value = 0;
  const auto [end, error] = std::from_chars(written.data(), written.data() + written.size(), value);
  if (error != std::errc::result_out_of_range) return value;
  // Too large reads as infinity and too small as zero, as strtod gives them.
  const auto first = n.digits.find_first_not_of('0');
  // The place of the first nonzero digit, point - first + exponent, decides the result: above 0
  // the value overflowed, otherwise it underflowed; all-zero digits give 0.
  const bool large = first != std::string::npos && n.point - static_cast<std::int64_t>(first) + n.exponent > 0;
  const double magnitude = large ? std::numeric_limits<double>::infinity() : 0.0;
  return n.negative ? -magnitude : magnitude;
}

QByteArray cut_version_text(const QByteArray& bytes) {
  QByteArray cut = bytes;
  // Each cut keeps what lies before that mark, so the result ends at whichever of NUL, CR or LF
  // comes first.
  for (char end : {'\0', '\r', '\n'})
    if (const qsizetype at = cut.indexOf(end); at >= 0) cut.truncate(at);
  return cut;
}

bool is_version_text(const QByteArray& text) {
  constexpr qsizetype kLongest = 64;
  // Accepts 1 to 64 bytes with no space at either end, no control byte, DEL or listed markup
  // character, and at least one digit.
  if (text.isEmpty() || text.size() > kLongest || text.front() == ' ' || text.back() == ' ') return false;
  bool digit = false;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || QByteArray("<>{}\"'=;&").contains(c)) return false;
    digit = digit || (c >= '0' && c <= '9');
  }
  return digit;
}
