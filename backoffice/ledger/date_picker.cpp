#include "backoffice/ledger/date_picker.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

#include "backoffice/stores/ledger_dates.h"
#include "core/kit/list_view.h"
#include "core/shell/main_window.h"

namespace {

constexpr int kRowStep = 20;
constexpr int kNoRowsYet = 6;

}  // namespace

DatePicker::DatePicker(MainWindow& window) : QObject(&window) {
  const CalendarControls c = window.calendar_controls();
  calendar_ = c.calendar, year_ = c.year, month_ = c.month, days_ = c.days;
  setObjectName("日期选择");
  connect(c.year_plus, &QPushButton::clicked, this, &DatePicker::on_calendar_year_plus_clicked);
  connect(c.year_minus, &QPushButton::clicked, this, &DatePicker::on_calendar_year_minus_clicked);
  connect(c.month_plus, &QPushButton::clicked, this, &DatePicker::on_calendar_month_plus_clicked);
  connect(c.month_minus, &QPushButton::clicked, this, &DatePicker::on_calendar_month_minus_clicked);
  // One week per kRowStep pixels, on the list's own headers (made with its model: made later,
  // they would replace these settings).
  list_set_columns(days_, {{"日", 25}, {"一", 25}, {"二", 25}, {"三", 25}, {"四", 25}, {"五", 25}, {"六", 25}});
  days_->verticalHeader()->setMinimumSectionSize(kRowStep);
  days_->verticalHeader()->setDefaultSectionSize(kRowStep);
  days_->verticalHeader()->hide();
  days_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  days_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(days_, &QTableView::clicked, this,
          [this](const QModelIndex& cell) { on_calendar_day_selected(cell.row() + 1, cell.column() + 1); });
  lay_out_header(c.captions, c.top_row);
}

DatePicker& DatePicker::of(MainWindow& window) {
  if (auto* picker = window.findChild<DatePicker*>(QString(), Qt::FindDirectChildrenOnly)) return *picker;
  return *new DatePicker(window);
}

void DatePicker::add_button(const char* tag, QPushButton* button, QWidget* anchor, QLineEdit* box) {
  targets_[tag] = {button, anchor, box};
  connect(button, &QPushButton::clicked, this, [this, tag = QString(tag)] { open_for(tag); });
}

const DatePicker::Target* DatePicker::target_of(const QString& tag) const {
  const auto found = targets_.find(tag);
  return found == targets_.end() ? nullptr : &found->second;
}

void DatePicker::lay_out_header(QLabel* captions, QHBoxLayout* row) {
  // The pop-up lies over the page's own texts and must hide them.
  calendar_->setAutoFillBackground(true);
  // "    年  月" is meant to stand behind the two numbers, its blank runs holding them, which no
  // font guarantees: the label keeps its text out of sight and its two captions follow the year
  // and the month, so the header reads "2014 年 5 月".
  if (row->indexOf(year_) >= 0 && row->indexOf(month_) >= 0) {
    const QStringList parts = captions->text().split(' ', Qt::SkipEmptyParts);
    captions->hide();
    auto* year_caption = new QLabel(parts.value(0), calendar_);
    year_caption->setObjectName(captions->objectName() + "_年");
    row->insertWidget(row->indexOf(year_) + 1, year_caption);
    auto* month_caption = new QLabel(parts.value(1), calendar_);
    month_caption->setObjectName(captions->objectName() + "_月");
    row->insertWidget(row->indexOf(month_) + 1, month_caption);
  }
}

int DatePicker::shown_year() const { return year_->text().toInt(); }
int DatePicker::shown_month() const { return month_->text().toInt(); }

void DatePicker::fill_calendar_days() {
  const int before = list_row_count(days_) > 0 ? list_row_count(days_) : kNoRowsYet;
  std::vector<QStringList> rows;
  for (const CalendarWeek& week : calendar_weeks(shown_year(), shown_month())) {
    QStringList cells;
    for (int day : week) cells << (day > 0 ? QString::number(day) : QString());
    rows.push_back(cells);
  }
  const int after = static_cast<int>(rows.size());
  list_set_rows(days_, std::move(rows));
  const int step = after < before ? -kRowStep : after > before ? kRowStep : 0;
  // The grid fills the group's layout, so the group's height carries it.
  if (step != 0) calendar_->resize(calendar_->width(), calendar_->height() + step);
}

void DatePicker::on_calendar_year_plus_clicked() {
  year_->setText(QString::number(next_calendar_year(shown_year())));
  fill_calendar_days();
}

void DatePicker::on_calendar_year_minus_clicked() {
  year_->setText(QString::number(previous_calendar_year(shown_year())));
  fill_calendar_days();
}

void DatePicker::on_calendar_month_plus_clicked() {
  month_->setText(QString::number(next_calendar_month(shown_month())));
  fill_calendar_days();
}

void DatePicker::on_calendar_month_minus_clicked() {
  month_->setText(QString::number(previous_calendar_month(shown_month())));
  fill_calendar_days();
}

void DatePicker::open_for(const QString& tag) {
  fill_calendar_days();
  tag_ = tag;
  // Wide enough for the header as the year and month now read.
  calendar_->resize(std::max(calendar_->width(), calendar_->minimumSizeHint().width()), calendar_->height());
  calendar_->show();
  calendar_->raise();
  const Target* target = target_of(tag);
  if (!target || !target->button || !target->anchor || !calendar_->parentWidget()) return;
  const QPoint at = target->anchor->mapTo(calendar_->parentWidget(), QPoint(0, 0));
  calendar_->move(at.x(), at.y() + target->button->height());
}

void DatePicker::on_calendar_day_selected(int row, int column) {
  const int day = list_cell(days_, row, column).toInt();
  if (day <= 0) return;
  if (const Target* target = target_of(tag_); target && target->box)
    target->box->setText(picked_date_text(shown_year(), shown_month(), day));
  calendar_->hide();
}
