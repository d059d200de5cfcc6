#pragma once
#include <QString>

#include <array>
#include <optional>
#include <vector>

// Dates of the ledger pages: the typed range of a query and the calendar's month grid. No widgets.

// A typed date in the stored form: "2014-5-3" (or with "/" or ".") becomes "2014-05-03";
// nullopt when the text is no date of the calendar.
std::optional<QString> normalise_date_text(const QString& text);

// A start and an end date as a query binds them, or the message the user is told.
struct DateRange {
  QString start;
  QString end;
  QString error;  // empty when the range can be queried
  bool ok() const { return error.isEmpty(); }
};
DateRange check_date_range(const QString& start_text, const QString& end_text);

inline const QString kRangeReversed = QStringLiteral("[截止日期]不能小于[开始日期]");
inline const QString kStartDateInvalid = QStringLiteral("开始日期不是有效日期，请按 2014-05-24 的格式填写");
inline const QString kEndDateInvalid = QStringLiteral("结束日期不是有效日期，请按 2014-05-24 的格式填写");

// The weeks of a month, Sunday first; 0 marks a cell outside the month.
using CalendarWeek = std::array<int, 7>;
std::vector<CalendarWeek> calendar_weeks(int year, int month);

// The calendar's stepping: years 1900 to 2050 wrap round; months wrap without changing the year.
constexpr int kCalendarFirstYear = 1900;
constexpr int kCalendarLastYear = 2050;
int next_calendar_year(int year);
int previous_calendar_year(int year);
int next_calendar_month(int month);
int previous_calendar_month(int month);

// The picked day as the date boxes hold it: "2015-02-07".
QString picked_date_text(int year, int month, int day);
