#pragma once
#include <QObject>
#include <QString>

class QGroupBox;
class QLabel;
class QTableView;
class QWidget;

// The calendar of the main window (日历_分组框 with its year and month stepping and the day grid),
// shared by the date boxes of the bills page and the journal page. A date button remembers which
// box the next picked day goes to (the tag) and shows the calendar below itself or below the end
// box; picking a day writes it zero-padded ("2015-02-07") and hides the calendar.
class DatePicker : public QObject {
  Q_OBJECT
 public:
  // `window` holds the calendar's controls and the date boxes, found by their names.
  explicit DatePicker(QWidget* window);

  // The tags of the four date buttons.
  static constexpr const char* kBillsStart = "rjzks";
  static constexpr const char* kBillsEnd = "rjzjs";
  static constexpr const char* kJournalStart = "rjzks1";
  static constexpr const char* kJournalEnd = "rjzjs2";

  void fill_calendar_days();
  void on_bills_start_date_clicked() { open_for(kBillsStart); }
  void on_bills_end_date_clicked() { open_for(kBillsEnd); }
  void on_journal_start_date_clicked() { open_for(kJournalStart); }
  void on_journal_end_date_clicked() { open_for(kJournalEnd); }
  void on_calendar_year_plus_clicked();
  void on_calendar_year_minus_clicked();
  void on_calendar_month_plus_clicked();
  void on_calendar_month_minus_clicked();
  // Row and column of the clicked cell, from 1.
  void on_calendar_day_selected(int row, int column);

  const QString& tag() const { return tag_; }

 private:
  void open_for(const QString& tag);
  void lay_out_header();
  int shown_year() const;
  int shown_month() const;
  QWidget* window_;
  QGroupBox* calendar_;
  QLabel* year_;
  QLabel* month_;
  QTableView* days_;
  QString tag_;
};
