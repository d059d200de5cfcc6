/*
 * Runs the bills page of the main window: it shows the bills of one day or of a date range in a
 * table, writes their totals under it, opens a bill's detail from its link cell, and exports the
 * range to a workbook. load shows today's bills and the history of exported workbooks. The query
 * and export buttons first check the two date boxes with check_date_range. Every list read goes
 * through fill, which reads with the program's current connection and passes the rows to
 * fill_bill_list. The history list and workbook_paths_ are rebuilt together, so the n-th item
 * opens the n-th stored path.
 */
#include "backoffice/ledger/bills_page.h"

#include <QColor>
#include <QListWidget>
#include <QTableView>

#include "backoffice/excel/xls_exports.h"
#include "backoffice/ledger/bill_detail_window.h"
#include "backoffice/ledger/date_picker.h"
#include "backoffice/ledger/ledger_lists.h"
#include "backoffice/ledger/ledger_pages.h"
#include "backoffice/stores/ledger_dates.h"
#include "core/kit/list_view.h"
#include "core/kit/modal.h"
#include "core/shell/main_window.h"
#include "core/shell/message_window.h"
#include "core/shell/program_links.h"
#include "core/state/program_state.h"
#include "helpers.h"
#include "ui_BillsPage.h"
#include "core/state/failure_text.h"

namespace {
// Counted from 1, like the clicked cells the handlers receive; fill_bill_list writes the link text
// into this column.
constexpr int kDetailColumn = 14;
}

BillsPage::BillsPage(MainWindow& window)
    : ui(std::make_unique<Ui::BillsPage>()), window_(window) {
  ui->setupUi(this);
  list_ = ui->账单_列表框;
  // Fourteen headers: the settled flag is read into the fourteenth column under the link text, and
  // the bill id goes into a fifteenth column that has no header here.
  list_set_columns(list_, {{"流水", 90},
                           {"桌号", 90},
                           {"人次", 30},
                           {"老人", 30},
                           {"成人", 30},
                           {"儿童", 30},
                           {"押金", 50},
                           {"餐具", 50},
                           {"酒水", 50},
                           {"人员合计", 80},
                           {"消费总计", 80},
                           {"操作员", 70},
                           {"详细时间", 140},
                           {"详情补打", 80}});
  // The column that opens the bill detail is not filled from the database; it reads as a link.
  list_model(list_)->set_column_color(kDetailColumn, QColor(Qt::blue));
  mount_page_form(window, MainPage::Bills, this);
  // Splits the date caption so that the end caption stands just before the end box.
  lay_out_date_row(ui->标签EX19, ui->账单_结束编辑框);
  DatePicker& picker = DatePicker::of(window);
  // The start button is its own anchor, so the calendar opens under it; the end button anchors to
  // the end box. Each picked day goes into its own box.
  picker.add_button(DatePicker::kBillsStart, ui->日记账_开始日期, ui->日记账_开始日期, ui->账单_开始编辑框);
  picker.add_button(DatePicker::kBillsEnd, ui->日记账_结束日期, ui->账单_结束编辑框, ui->账单_结束编辑框);
  connect(ui->账单_查询按钮, &QPushButton::clicked, this, &BillsPage::on_bills_query_clicked);
  connect(ui->账单_导出, &QPushButton::clicked, this, &BillsPage::on_bills_export_clicked);
  // Qt indexes from 0, while the handlers and list helpers count rows and columns from 1.
  connect(list_, &QTableView::clicked, this,
          [this](const QModelIndex& cell) { on_bills_cell_clicked(cell.row() + 1, cell.column() + 1); });
  connect(ui->账单_历史列表框, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { on_bills_history_item_clicked(ui->账单_历史列表框->row(item) + 1); });
}

BillsPage::~BillsPage() = default;

void BillsPage::load() {
  const QString today = ledger_today();
  ui->账单_开始编辑框->setText(today);
  ui->账单_结束编辑框->setText(today);
  // A single date reads only that day, and the boxes show the same day for a later query or
  // export.
  fill({today});
  list_exported_files();
}

bool BillsPage::fill(const QStringList& dates) {
  const ProgramState& s = state();
  db::Connection* conn = s.db_connection.get();
  const QStringList columns = bill_list_columns(s.bill_field_names);
  std::optional<db::TextTable> rows;
  if (conn) {
    // With no connection, rows stays nullopt, which fill_bill_list treats as a failed read, so the
    // message below also covers a missing connection.
    rows = dates.size() == 1 ? read_bills_of_day(*conn, dates[0], columns)
                             : read_bills_in_range(*conn, dates.value(0), dates.value(1), columns);
  }
  const auto filled = fill_bill_list(std::move(rows), list_);
  // A failed read leaves the table and its totals label as they were and returns false.
  if (!filled) {
    show_message(with_reason(kListQueryFailed, failure_reason(s.db_connection.get())), MessageError,
                 s.skin_picture);
    return false;
  }
  ui->账单_标签->setText(bill_totals_text(filled->totals));
  return true;
}

void BillsPage::on_bills_query_clicked() {
  const DateRange range = check_date_range(ui->账单_开始编辑框->text(), ui->账单_结束编辑框->text());
  if (!range.ok()) {
    show_message(range.error, MessageError, state().skin_picture);
    return;
  }
  // Two dates are always read as a range, even when the start and end are the same day.
  fill({range.start, range.end});
}

void BillsPage::on_bills_cell_clicked(int row, int column) {
  // Only the link column of an existing row opens a detail; clicks on any other cell do nothing.
  if (column != kDetailColumn || row < 1 || row > list_row_count(list_)) return;
  // The bill is keyed by the first two cells of its row together with the id from the hidden
  // column.
  const BillKey bill{list_cell(list_, row, 1), list_cell(list_, row, 2), bill_list_id(list_, row)};
  // The window is a local of this call, so it lasts only while open_modal runs.
  BillDetailWindow detail(bill, &window_);
  open_modal(detail);
}

void BillsPage::on_bills_export_clicked() {
  const ProgramState& s = state();
  const DateRange range = check_date_range(ui->账单_开始编辑框->text(), ui->账单_结束编辑框->text());
  if (!range.ok()) {
    show_message(range.error, MessageError, s.skin_picture);
    return;
  }
  // Without a connection, the export stops here and shows no message.
  if (!s.db_connection) return;
  const ExportResult result = export_bills_to_xls(*s.db_connection, range.start, range.end, current_export_place());
  // The history is read again whatever the result, so the list follows the folder after any
  // outcome.
  list_exported_files();
  if (result.ok()) show_message(kExportDone, MessageInformation, s.skin_picture);
  else if (result.system_box)
    system_message_box(&window_, kExportBoxTitle, with_reason(result.message, result.detail), QMessageBox::Ok);
  else show_message(with_reason(result.message, result.detail), MessageError, s.skin_picture);
}

void BillsPage::list_exported_files() {
  QListWidget* history = ui->账单_历史列表框;
  history->clear();
  workbook_paths_.clear();
  // Both the icon and the workbooks are looked up under the current directory.
  const QIcon icon(get_current_directory() + "/skin/xingbie_skin/excel.gif");
  for (const ExportedWorkbook& book : list_exported_workbooks(get_current_directory())) {
    // The history list owns the item and deletes it on clear.
    new QListWidgetItem(icon, book.caption, history);
    workbook_paths_ << book.path;
  }
}

void BillsPage::on_bills_history_item_clicked(int item) {
  // item counts from 1; an index outside the stored paths does nothing.
  if (item < 1 || item > workbook_paths_.size()) return;
  open_local_file(workbook_paths_[item - 1]);
}
