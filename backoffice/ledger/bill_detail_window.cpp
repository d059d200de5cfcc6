#include "backoffice/ledger/bill_detail_window.h"

#include <QTableView>

#include "backoffice/stores/back_office_state.h"
#include "core/kit/enter_key.h"
#include "core/kit/list_view.h"
#include "core/kit/skin_picture.h"
#include "core/shell/message_window.h"
#include "core/state/program_clock.h"
#include "core/state/program_state.h"
#include "frontdesk/order_window/order_window_values.h"
#include "frontdesk/receipt/receipt_print.h"
#include "helpers.h"
#include "money.h"
#include "ui_BillDetailWindow.h"
#include "core/state/failure_text.h"

namespace {

const QString kBillReadFailed = QStringLiteral("读取账单失败！");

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
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  connect(ui->补打按钮, &QPushButton::clicked, this, &BillDetailWindow::print_bill_detail_receipt);
  on_bill_detail_created();
}

BillDetailWindow::~BillDetailWindow() = default;

void BillDetailWindow::on_bill_detail_created() {
  apply_chosen_skin(ui->窗口EX1);
  setWindowTitle(bill_.table_name);
  list_set_columns(ui->临时商品列表框, {{"编号", 0}, {"名称", 200}, {"数量", 100}, {"价格", 80}});
  if (load_bill_detail()) load_bill_items();
}

bool BillDetailWindow::load_bill_detail() {
  BackOfficeState& b = back_office_state();
  // A bill without its three prices must never reprint the previous bill's.
  b.detail_elder_price.clear();
  b.detail_adult_price.clear();
  b.detail_child_price.clear();
  std::optional<db::Result> found;
  db::Connection* conn = state().db_connection.get();
  if (conn) {
    if (whole_number(bill_.id))
      found = conn->query("select * from 账单 where id=? and 流水=?", {db::Value::integer(bill_.id.toLongLong()), bill_.serial});
    else
      found = conn->query("select * from 账单 where 流水=? order by id limit 1", {bill_.serial});
  }
  if (!found) {
    show_message(with_reason(kBillReadFailed, failure_reason(conn)), MessageError, state().skin_picture);
    return false;
  }
  const db::Result& bill = *found;
  ui->后结算_流水标签->setText(bill.first("流水"));
  for (auto [edit, count, column] : {std::tuple{ui->后结算_老人编辑框, ui->后结算_老人人数标签, "老人"},
                                     std::tuple{ui->后结算_成人编辑框, ui->后结算_成人人数标签, "成人"},
                                     std::tuple{ui->后结算_儿童编辑框, ui->后结算_儿童人数标签, "儿童"}}) {
    edit->setText(bill.first(column));
    count->setText(bill.first(column));
  }
  ui->后结算_人员价格标签->setText(bill.first("成老童"));
  ui->后结算_酒水锅底价格标签->setText(bill.first("酒水"));
  ui->后结算_餐具合计标签->setText(bill.first("餐具"));
  ui->后结算_合计标签->setText(bill.first("现金消费"));
  ui->后结算_押金标签->setText(bill.first("押金"));
  ui->锅底费用标签->setText(Money::from_text(bill.first("锅底")).to_text());
  ui->备注标签->setText(bill.first("备注"));
  ui->清台备注标签->setText(bill.first("清台备注"));
  ui->操作员标签->setText("操作员：" + bill.first("操作员"));
  const QString remark = state().settings_row.消费模式 == "先结算" ? bill.first("清台备注") : bill.first("备注");
  ui->状态标签->setText(remark.isEmpty() ? "正在使用中" : "已经结算");
  const QStringList prices = bill.first("时间段").split('-');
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
  auto items = conn ? conn->query_texts("select * from 酒水账单 where 流水=? order by id", {bill_.serial},
                                        {"id", "名称", "数量", "单价"})
                    : std::nullopt;
  if (!items) {
    list_clear(ui->临时商品列表框);
    show_message(with_reason(kBillReadFailed, failure_reason(conn)), MessageError, state().skin_picture);
    return false;
  }
  for (QStringList& row : *items) row[3] = Money::from_text(row[3]).to_text();
  list_set_rows(ui->临时商品列表框, std::move(*items));
  return true;
}

BillLabels BillDetailWindow::shown_labels() const {
  BillLabels l = form_bill_labels(*ui, windowTitle());
  l.items = list_receipt_items(ui->临时商品列表框, 2);
  return l;
}

void BillDetailWindow::print_bill_detail_receipt() {
  const ProgramState& s = state();
  const BackOfficeState& b = back_office_state();
  const PriceTriple prices{b.detail_elder_price, b.detail_adult_price, b.detail_child_price};
  const ReceiptValues values = bill_detail_receipt_values(s.settings_row, shown_labels(), prices, program_now());
  const PrintResult printed = print_receipt(receipt_printer(), s.settings_row, ReceiptKind::BillDetail, values);
  if (!printed.ok) show_message(printed.error, MessageError, s.skin_picture);
  done(printed.ok ? QDialog::Accepted : QDialog::Rejected);
}
