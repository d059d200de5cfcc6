#include "ledger_pages.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "bills_page.h"
#include "date_picker.h"
#include "helpers.h"
#include "journal_page.h"
#include "kit/place_widget.h"
#include "main_pages.h"
#include "main_window.h"
#include "program_clock.h"
#include "shift_page.h"

namespace {

template <typename Page>
MainPage page_of() {
  return MainPage{[](MainWindow& w) { new Page(w); },
                  [](MainWindow& w) {
                    if (auto* page = w.findChild<Page*>()) page->load();
                  }};
}

}  // namespace

void mount_page_form(MainWindow& window, int value, QWidget* form, QTableView* list, QWidget* place) {
  QGroupBox* group = window.page_group(value);
  group->layout()->addWidget(form);
  place_widget(list, place);
}

void lay_out_date_row(QLabel* captions, QLineEdit* start, QPushButton* start_button, QLineEdit* end,
                      QPushButton* end_button, const QList<QWidget*>& after) {
  constexpr int kGap = 4;
  // The caption's blank run is meant to hold the start box, which no font guarantees: the label
  // keeps its text but shows only the first caption, and the second one stands before its box.
  const QString text = captions->text();
  const QString first = text.section(' ', 0, 0);
  const QString second = text.section(' ', -1);
  const QFontMetrics metrics(captions->font());
  captions->resize(metrics.horizontalAdvance(first) + kGap, captions->height());
  auto* end_caption = new QLabel(second, captions->parentWidget());
  end_caption->setObjectName(captions->objectName() + "_结束");
  start->move(captions->geometry().right() + kGap, start->y());
  start_button->move(start->geometry().right() + kGap, start_button->y());
  end_caption->setGeometry(start_button->geometry().right() + 3 * kGap, captions->y(),
                           metrics.horizontalAdvance(second) + kGap, captions->height());
  end->move(end_caption->geometry().right() + kGap, end->y());
  end_button->move(end->geometry().right() + kGap, end_button->y());
  int x = end_button->geometry().right() + 3 * kGap;
  for (QWidget* w : after) {
    w->move(x, w->y());
    x = w->geometry().right() + 2 * kGap;
  }
}

QString ledger_today() { return format_local_time(2, program_now()); }

void register_ledger_pages() {
  register_main_page(5, page_of<ShiftPage>());
  register_main_page(6, page_of<BillsPage>());
  MainPage journal = page_of<JournalPage>();
  // The calendar serves the date buttons of both pages, so it comes once both are made.
  journal.create = [](MainWindow& w) {
    new JournalPage(w);
    new DatePicker(&w);
  };
  register_main_page(7, journal);
}
