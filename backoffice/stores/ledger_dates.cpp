/*
 * Turns typed dates into the stored yyyy-MM-dd form, checks a start and end pair, lays a month out
 * as Sunday-first weeks, and steps the calendar's year and month with wrap-round.
 */
#include "backoffice/stores/ledger_dates.h"

#include <QDate>
#include <QRegularExpression>

std::optional<QString> normalise_date_text(const QString& text) {
  static const QRegularExpression kDate(R"(^\s*(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})\s*$)");
  const QRegularExpressionMatch m = kDate.match(text);
  if (!m.hasMatch()) return std::nullopt;
  // QDate rejects days that do not exist: "2014-2-30" matches the pattern but gives nullopt.
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!d.isValid()) return std::nullopt;
  return d.toString("yyyy-MM-dd");
}

DateRange check_date_range(const QString& start_text, const QString& end_text) {
  DateRange r;
  const auto start = normalise_date_text(start_text);
  const auto end = normalise_date_text(end_text);
  // The start is checked first, so when both dates are bad only the start's message is shown.
  if (!start) r.error = kStartDateInvalid;
  else if (!end) r.error = kEndDateInvalid;
  // The stored form compares as text in date order.
  else if (*start > *end) r.error = kRangeReversed;
  else {
    r.start = *start;
    r.end = *end;
  }
  return r;
}

std::vector<CalendarWeek> calendar_weeks(int year, int month) {
  // Starts with one empty week, so the first days of the month fill its trailing cells.
  std::vector<CalendarWeek> weeks(1, CalendarWeek{});
  const QDate first(year, month, 1);
  if (!first.isValid()) return weeks;
  const int days = first.daysInMonth();
  for (int d = 1; d <= days; ++d) {
    // dayOfWeek gives 1 for Monday through 7 for Sunday, so % 7 puts Sunday in column 0 and
    // Saturday in 6.
    const int column = QDate(year, month, d).dayOfWeek() % 7;  // Sunday is 0
    weeks.back()[column] = d;
    // A new week starts after each Saturday, except when that Saturday is the month's last day, so
    // no empty week trails.
    if (column == 6 && d != days) weeks.push_back(CalendarWeek{});
  }
  return weeks;
}

// Wraps both ways: 2050 steps to 1900, and 1900 steps back to 2050.
int next_calendar_year(int year) { return year >= kCalendarLastYear ? kCalendarFirstYear : year + 1; }
int previous_calendar_year(int year) { return year > kCalendarFirstYear ? year - 1 : kCalendarLastYear; }
int next_calendar_month(int month) { return month >= 12 ? 1 : month + 1; }
int previous_calendar_month(int month) { return month > 1 ? month - 1 : 12; }

QString picked_date_text(int year, int month, int day) {
  // Each part is zero-padded: (2015, 2, 7) gives "2015-02-07".
  return QString("%1-%2-%3").arg(year, 4, 10, QChar('0')).arg(month, 2, 10, QChar('0')).arg(day, 2, 10, QChar('0'));
}
