#include "backoffice/ledger/ledger_pages.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "backoffice/ledger/bills_page.h"
#include "backoffice/ledger/journal_page.h"
#include "backoffice/ledger/shift_page.h"
#include "core/kit/list_view.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/state/program_clock.h"
#include "helpers.h"

namespace {

// Each of these pages lists today anew whenever it is shown, and today's rows grow with every
// visit: a page left behind lets its rows go rather than hold them all day unseen.
template <typename Page>
MainPageHooks page_of() {
  return MainPageHooks{[](MainWindow& w) { new Page(w); },
                       [](MainWindow& w) {
                         if (auto* page = w.findChild<Page*>()) page->load();
                       },
                       {},
                       [](MainWindow& w) {
                         if (auto* page = w.findChild<Page*>()) list_clear(page->list());
                       }};
}

}  // namespace

void mount_page_form(MainWindow& window, MainPage page, QWidget* form) {
  window.page_group(page)->layout()->addWidget(form);
}

void lay_out_date_row(QLabel* captions, QWidget* end) {
  // The caption's blank run is meant to hold the start box, which no font guarantees: the label
  // shows the first caption, and the second one stands in the row before its box.
  const QString text = captions->text();
  captions->setText(text.section(' ', 0, 0));
  auto* end_caption = new QLabel(text.section(' ', -1), captions->parentWidget());
  end_caption->setObjectName(captions->objectName() + "_结束");
  QWidget* row = captions->parentWidget();
  for (QBoxLayout* layout : row->findChildren<QBoxLayout*>())
    if (const int at = layout->indexOf(end); at >= 0) layout->insertWidget(at, end_caption);
}

QString ledger_today() { return format_local_time(2, program_now()); }

void register_ledger_pages() {
  MainPageHooks shift = page_of<ShiftPage>();
  // The shift page holds no form: showing it again is its refresh.
  shift.refresh = shift.load;
  register_main_page(MainPage::Shift, shift);
  register_main_page(MainPage::Bills, page_of<BillsPage>());
  register_main_page(MainPage::Journal, page_of<JournalPage>());
}
