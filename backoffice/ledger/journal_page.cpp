/*
 * Runs the cash journal page: it lists the journal entries of one day or a date range with their
 * income, expense and net totals, and opens the entry dialog. load sets both date boxes to today
 * and shows today's entries; the query button checks the boxes first. Reads go through fill, with
 * the program's current connection and the configured journal field names as columns. After each
 * entry written, the dialog calls back to show today's entries again.
 */
#include "backoffice/ledger/journal_page.h"

#include "backoffice/ledger/date_picker.h"
#include "backoffice/ledger/journal_entry_window.h"
#include "backoffice/ledger/ledger_lists.h"
#include "backoffice/ledger/ledger_pages.h"
#include "backoffice/stores/journal_entry.h"
#include "backoffice/stores/ledger_dates.h"
#include "core/kit/list_view.h"
#include "core/kit/modal.h"
#include "core/shell/main_window.h"
#include "core/shell/message_window.h"
#include "core/state/program_state.h"
#include "ui_JournalPage.h"
#include "core/state/failure_text.h"

JournalPage::JournalPage(MainWindow& window)
    : ui(std::make_unique<Ui::JournalPage>()), window_(window) {
  ui->setupUi(this);
  list_ = ui->日记账_列表框;
  // The columns come from the configured field names; journal_totals reads income and expense from
  // columns 3 and 4 of these rows.
  list_add_columns(list_, state().journal_field_names);
  list_set_column_width(list_, 2, 360);
  list_set_column_width(list_, 6, 140);
  mount_page_form(window, MainPage::Journal, this);
  lay_out_date_row(ui->标签EX25, ui->日记账_结束编辑框);
  DatePicker& picker = DatePicker::of(window);
  // The start button anchors the calendar to itself, and the end button anchors it to the end box.
  picker.add_button(DatePicker::kJournalStart, ui->日记账_开始日期按钮, ui->日记账_开始日期按钮, ui->日记账_开始编辑框);
  picker.add_button(DatePicker::kJournalEnd, ui->日记账_结束日期按钮, ui->日记账_结束编辑框, ui->日记账_结束编辑框);
  connect(ui->日记账_查询按钮, &QPushButton::clicked, this, &JournalPage::on_journal_query_clicked);
  connect(ui->日记账_添加账目按钮, &QPushButton::clicked, this, &JournalPage::on_journal_add_entry_clicked);
}

JournalPage::~JournalPage() = default;

void JournalPage::load() {
  const QString today = ledger_today();
  ui->日记账_开始编辑框->setText(today);
  ui->日记账_结束编辑框->setText(today);
  fill({today});
}

bool JournalPage::fill(const QStringList& dates) {
  const ProgramState& s = state();
  db::Connection* conn = s.db_connection.get();
  const QStringList& columns = s.journal_field_names;
  std::optional<db::TextTable> rows;
  // With no connection, rows stays nullopt, which fill_journal_list reports as a failed read.
  if (conn) {
    rows = dates.size() == 1 ? read_journal_day(*conn, dates[0], columns)
                             : read_journal_range(*conn, dates.value(0), dates.value(1), columns);
  }
  const auto totals = fill_journal_list(std::move(rows), list_);
  // On failure the list and the totals label keep their earlier contents.
  if (!totals) {
    show_message(with_reason(kListQueryFailed, failure_reason(s.db_connection.get())), MessageError,
                 s.skin_picture);
    return false;
  }
  ui->日记账_标签->setText(journal_totals_text(*totals));
  return true;
}

void JournalPage::on_journal_query_clicked() {
  const DateRange range = check_date_range(ui->日记账_开始编辑框->text(), ui->日记账_结束编辑框->text());
  if (!range.ok()) {
    show_message(range.error, MessageError, state().skin_picture);
    return;
  }
  fill({range.start, range.end});
}

void JournalPage::on_journal_add_entry_clicked() {
  // The callback captures this; the dialog is a local of this call, so the page outlives every
  // callback.
  JournalEntryWindow entry([this] { refresh_journal_today(); }, &window_);
  open_modal(entry);
}

// The date boxes keep whatever range they held, so after an entry the list shows today while the
// boxes may name another range.
void JournalPage::refresh_journal_today() { fill({ledger_today()}); }
