/*
 * Shows one bill in a read-only dialog. The constructor runs on_bill_detail_created, which applies
 * the skin, sets up the item list, reads the bill's detail and reads its lines only if the detail
 * read succeeded. load_bill_detail puts the bill's three per-head prices into back_office_state.
 * print_bill_detail_receipt later reads them there, together with the labels read back by
 * shown_labels, to print the receipt. The dialog then closes.
 */
#include "backoffice/ledger/bill_detail_window.h"

#include <QTableView>

#include "backoffice/stores/back_office_state.h"
#include "backoffice/stores/bill_reads.h"
#include "core/kit/enter_key.h"
#include "core/kit/list_view.h"
#include "core/kit/skin_picture.h"
#include "core/shell/message_window.h"
#include "core/state/program_clock.h"
#include "core/state/program_state.h"
#include "frontdesk/order_window/order_window_values.h"
#include "frontdesk/receipt/receipt_print.h"
#include "frontdesk/stores/order_reads.h"
#include "helpers.h"
#include "money.h"
#include "ui_BillDetailWindow.h"
#include "core/state/failure_text.h"

namespace {

// The same heading is used whether the detail read or the items read fails.
const QString kBillReadFailed = QStringLiteral("读取账单失败！");

// "12" passes. "12.0" and an empty string fail, and a failing id is not passed to the read.
bool whole_number(const QString& text) {
  bool ok = false;
  text.toLongLong(&ok);
  return ok;
}

}  // namespace

BillDetailWindow::BillDetailWindow(const BillKey& bill, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::BillDetailWindow>()), bill_(bill) {
  ui->setupUi(this);
  keep_enter_off_buttons(this);
  // Removes the title bar's context-help button.
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  connect(ui->补打按钮, &QPushButton::clicked, this, &BillDetailWindow::print_bill_detail_receipt);
  on_bill_detail_created();
}

BillDetailWindow::~BillDetailWindow() = default;

void BillDetailWindow::on_bill_detail_created() {
  apply_chosen_skin(ui->窗口EX1);
  setWindowTitle(bill_.table_name);
  // The 编号 column has width 0, so it is hidden but still present in each row.
  list_set_columns(ui->临时商品列表框, {{"编号", 0}, {"名称", 200}, {"数量", 100}, {"价格", 80}});
  if (load_bill_detail()) load_bill_items();
}

bool BillDetailWindow::load_bill_detail() {
  BackOfficeState& b = back_office_state();
  // A bill without its three prices must never reprint the previous bill's.
  b.detail_elder_price.clear();
  b.detail_adult_price.clear();
  b.detail_child_price.clear();
  db::Connection* conn = state().db_connection.get();
  // A bill id that is not a whole number becomes nullopt, and the serial alone then picks the
  // bill.
  const std::optional<long long> id = whole_number(bill_.id) ? std::optional(bill_.id.toLongLong()) : std::nullopt;
  const auto found = conn ? read_bill_detail(*conn, id, bill_.serial) : db::Lookup<BillDetail>::failure();
  // Only a failed read stops here. A bill that is not found is not an error.
  if (found.failed) {
    show_message(with_reason(kBillReadFailed, failure_reason(conn)), MessageError, state().skin_picture);
    return false;
  }
  // A bill gone meanwhile shows empty.
  const BillDetail bill = found.found.value_or(BillDetail{});
  ui->后结算_流水标签->setText(bill.serial);
  // Each head count goes both into its edit box and into its count label.
  for (auto [edit, count, value] : {std::tuple{ui->后结算_老人编辑框, ui->后结算_老人人数标签, bill.elder},
                                    std::tuple{ui->后结算_成人编辑框, ui->后结算_成人人数标签, bill.adult},
                                    std::tuple{ui->后结算_儿童编辑框, ui->后结算_儿童人数标签, bill.child}}) {
    edit->setText(value);
    count->setText(value);
  }
  ui->后结算_人员价格标签->setText(bill.party_amount);
  ui->后结算_酒水锅底价格标签->setText(bill.drinks);
  ui->后结算_餐具合计标签->setText(bill.tableware);
  ui->后结算_合计标签->setText(bill.cash);
  ui->后结算_押金标签->setText(bill.deposit);
  // The pot-base amount goes through Money so it is shown in the program's money format, unlike
  // the other amounts, which appear as stored.
  ui->锅底费用标签->setText(Money::from_text(bill.potbase).to_text());
  ui->备注标签->setText(bill.remark);
  ui->清台备注标签->setText(bill.clear_remark);
  ui->操作员标签->setText("操作员：" + bill.operator_name);
  // In 先结算 mode the clearing remark decides the status, otherwise the remark does. An empty one
  // means the bill is still in use.
  const QString remark = state().settings_row.消费模式 == "先结算" ? bill.clear_remark : bill.remark;
  ui->状态标签->setText(remark.isEmpty() ? "正在使用中" : "已经结算");
  // Prices are stored joined by '-', so "30-50-20" gives elder 30, adult 50 and child 20. With
  // fewer than three parts, the cleared prices stay empty and the price labels keep their previous
  // text.
  const QStringList prices = bill.prices.split('-');
  if (prices.size() > 2) {
    b.detail_elder_price = prices[0];
    b.detail_adult_price = prices[1];
    b.detail_child_price = prices[2];
    ui->后结算_老人价格标签->setText("老人" + prices[0] + "元一位");
    ui->后结算_成人价格标签->setText("成人" + prices[1] + "元一位");
    ui->后结算_儿童价格标签->setText("儿童" + prices[2] + "元一位");
  }
  return true;
}

bool BillDetailWindow::load_bill_items() {
  db::Connection* conn = state().db_connection.get();
  // The bill's lines as the order window reads them: id, 名称, 数量, 单价 and two columns not shown.
  auto items = conn ? read_cart_lines(*conn, bill_.serial) : std::nullopt;
  if (!items) {
    list_clear(ui->临时商品列表框);
    show_message(with_reason(kBillReadFailed, failure_reason(conn)), MessageError, state().skin_picture);
    return false;
  }
  for (QStringList& row : *items) {
    // Only the first four columns are kept, matching the four columns set in
    // on_bill_detail_created. The price is then reformatted through Money.
    row = row.mid(0, 4);
    row[3] = Money::from_text(row[3]).to_text();
  }
  list_set_rows(ui->临时商品列表框, std::move(*items));
  return true;
}

BillLabels BillDetailWindow::shown_labels() const {
  BillLabels l = form_bill_labels(*ui, windowTitle());
  // The items come from the list as shown, not from a new database read.
  l.items = list_receipt_items(ui->临时商品列表框, 2);
  return l;
}

void BillDetailWindow::print_bill_detail_receipt() {
  const ProgramState& s = state();
  const BackOfficeState& b = back_office_state();
  // These are the prices load_bill_detail stored. They are empty when the bill had no three-part
  // price text.
  const PriceTriple prices{b.detail_elder_price, b.detail_adult_price, b.detail_child_price};
  const ReceiptValues values = bill_detail_receipt_values(s.settings_row, shown_labels(), prices, program_now());
  const PrintResult printed = print_receipt(receipt_printer(), s.settings_row, ReceiptKind::BillDetail, values);
  if (!printed.ok) show_message(printed.error, MessageError, s.skin_picture);
  // The dialog closes either way: Accepted after a successful print, Rejected after the error has
  // been shown.
  done(printed.ok ? QDialog::Accepted : QDialog::Rejected);
}
