#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>

class MainWindow;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The calendar of the main window (日历_分组框 with its year and month stepping and the day grid),
// shared by the date boxes of the bills page and the journal page. A date button remembers which
// box the next picked day goes to (the tag) and shows the calendar below itself or below the end
// box; picking a day writes it zero-padded ("2015-02-07") and hides the calendar.
class DatePicker : public QObject {
  Q_OBJECT
 public:
  // The window's picker, made with its first date button.
  static DatePicker& of(MainWindow& window);
  explicit DatePicker(MainWindow& window);
  // A date button of a page: a click shows the calendar under `anchor`, and the day picked goes
  // into `box`.
  void add_button(const char* tag, QPushButton* button, QWidget* anchor, QLineEdit* box);

  // The tags of the four date buttons.
  static constexpr const char* kBillsStart = "rjzks";
  static constexpr const char* kBillsEnd = "rjzjs";
  static constexpr const char* kJournalStart = "rjzks1";
  static constexpr const char* kJournalEnd = "rjzjs2";

  void fill_calendar_days();
  void on_calendar_year_plus_clicked();
  void on_calendar_year_minus_clicked();
  void on_calendar_month_plus_clicked();
  void on_calendar_month_minus_clicked();
  // Row and column of the clicked cell, from 1.
  void on_calendar_day_selected(int row, int column);

  const QString& tag() const { return tag_; }

 private:
  void open_for(const QString& tag);
  void lay_out_header(QLabel* captions, QHBoxLayout* row);
  int shown_year() const;
  int shown_month() const;
  QGroupBox* calendar_;
  QLabel* year_;
  QLabel* month_;
  QTableView* days_;
  struct Target {
    QPointer<QPushButton> button;
    QPointer<QWidget> anchor;
    QPointer<QLineEdit> box;
  };
  const Target* target_of(const QString& tag) const;
  std::map<QString, Target> targets_;
  QString tag_;
};
