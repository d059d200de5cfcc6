#include "ledger_pages.h"

#include <QGroupBox>
#include <QLayout>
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
