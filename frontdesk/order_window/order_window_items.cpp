// The order window's picks of goods and hot-pot bases and its cart.
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>

#include "core/kit/balloon_tip.h"
#include "core/kit/list_view.h"
#include "core/state/unknown_outcome.h"
#include "frontdesk/order_window/order_window_support.h"
#include "frontdesk/order_window/quantity_pad_window.h"
#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/stores/front_desk_state.h"
#include "frontdesk/stores/order_items.h"
#include "helpers.h"
#include "stored_text.h"
#include "ui_TableOrderWindow.h"

namespace {

// Shown when the typed quantity is not a positive whole number.
const char* const kNotWhole = "请输入正整数数量";
// Matches an empty text, blanks or only zeros such as "00": a take-back of nothing.
const QRegularExpression kNothingTyped("^\\s*0*\\s*$");

}  // namespace

bool TableOrderWindow::pay_first() const { return state().settings_row.消费模式 == kPayFirst; }
bool TableOrderWindow::table_open() const { return panel_.state == kTableInUse || panel_.state == kTableOvertime; }
bool TableOrderWindow::keeps_stock() const { return state().settings_row.无限库存 == "否"; }
// In pay-first mode, goods added to a table already in use or overtime count as second
// consumption.
bool TableOrderWindow::picks_are_second_consumption() const { return pay_first() && table_open(); }


void TableOrderWindow::on_order_category_cell_clicked(int row, int /*column*/) {
  db::Connection* conn = order_connection();
  // Rows count from 1; a row outside the list or a missing connection does nothing. Column 1 holds
  // the category passed to the goods query.
  if (!conn || row < 1 || row > list_row_count(ui->分类列表框)) return;
  fill_order_goods(offered_goods_of_category(*conn, list_cell(ui->分类列表框, row, 1)));
}

void TableOrderWindow::on_order_pinyin_changed() {
  QLineEdit* box = ui->后结算_拼音编辑框;
  const QString upper = box->text().toUpper();
  // Signals are blocked while the text is set upper-case, so this handler is not entered again;
  // the search uses the upper-case text.
  if (upper != box->text()) {
    const QSignalBlocker quiet(box);
    box->setText(upper);
  }
  if (db::Connection* conn = order_connection()) fill_order_goods(offered_goods_by_pinyin(*conn, upper));
  // Said at the box, whatever the help setting: a search that cannot find anything is no help hint.
  if (const QString refusal = search_refusal("拼音查询", upper); !refusal.isEmpty())
    return show_balloon_tip(this, box->mapToGlobal(QPoint(0, box->height())), refusal);
  // Reached only when the search was not refused.
  hint("双击增加商品！", 680, 160);
}

void TableOrderWindow::on_order_goods_cell_clicked(int row, int column) {
  // A click on column 5 acts as a double-click and adds the goods; the pot-base list uses column 4
  // and the cart column 7.
  if (column == 5) on_order_goods_double_clicked(row);
}

void TableOrderWindow::on_order_goods_double_clicked(int row) {
  QTableView* goods = ui->商品列表框;
  if (row < 1 || row > list_row_count(goods)) return;
  // An empty person-price label means no diner was added, so nothing can be picked.
  if (ui->后结算_人员价格标签->text().isEmpty()) {
    order_error("操作失败，请添加就餐人");
    return;
  }
  const bool keep = keeps_stock();
  // Stock as the list shows it in column 3; with stock kept, 0 or less refuses at once.
  const long long shown_stock = static_cast<long long>(text_to_number(list_cell(goods, row, 3)));
  if (keep && shown_stock <= 0) {
    order_information("库存不足现在剩余0件、如果您嫌添加商品数量麻烦!\n请到设置里面开启无限商品库存数量");
    return;
  }
  const std::optional<QString> typed = ask_quantity(this);
  // A cancelled or empty pad adds nothing, with no message.
  if (!typed || typed->isEmpty()) return;
  const std::optional<long long> quantity = whole_quantity(*typed);
  if (!quantity) {
    order_information(kNotWhole);
    return;
  }
  // With stock kept, a shown stock of 3 and a quantity of 5 is refused before the database is
  // asked.
  if (keep && shown_stock < *quantity) {
    order_information("库存不足");
    return;
  }
  hint("双击选中的商品可以取消加入，亲可以试试噢！", 310, 360);

  GoodsPick pick;
  pick.serial = serial();
  pick.goods_id = list_cell(goods, row, 1);
  pick.name = list_cell(goods, row, 2);
  pick.quantity = *quantity;
  pick.unit_price = list_cell(goods, row, 4);
  pick.keep_stock = keep;
  pick.second_consumption = picks_are_second_consumption();
  db::Connection* conn = order_connection();
  // Without a connection the pick becomes a Failed result with the no-connection reason, so the
  // usual message path runs.
  const PickResult picked = conn ? order_goods(*conn, pick) : PickResult{db::Outcome::Failed, {}, "没有数据库连接", false, std::nullopt};
  // Whenever the store returns a stock text the cell takes it, even for a refused pick, so the
  // list shows what is left.
  if (keep && !picked.stock.isEmpty()) list_set_cell(goods, row, 3, picked.stock);
  switch (picked.outcome) {
    case db::Outcome::Done:
      // The pick read the bill's lines in its transaction; resolved after a lost answer, it did not.
      if (picked.lines) show_bill_lines(*picked.lines);
      else fill_order_cart();
      hint("双击选中的商品可以取消加入，亲可以试试噢！", 310, 360);
      break;
    case db::Outcome::Refused:
      // Another terminal sold them first (the list now shows what is left), or cleared the table.
      order_information(picked.table_changed ? kTableChangedText : QString("库存不足"));
      break;
    case db::Outcome::Failed:
      order_information(with_reason("加入失败", picked.error));
      break;
    case db::Outcome::Unknown:
      order_error(unknown_outcome_message("加入商品", bill_to_check(pick.serial), picked.error));
      fill_order_cart();
      break;
  }
  // True only when a done pick brought the bill's lines from its own transaction.
  recalc_order(picked.outcome == db::Outcome::Done && picked.lines);
}

void TableOrderWindow::on_order_potbase_cell_clicked(int row, int column) {
  if (column == 4) on_order_potbase_double_clicked(row);
}

void TableOrderWindow::on_order_potbase_double_clicked(int row) {
  QTableView* bases = ui->后结算_锅底列表框;
  if (row < 1 || row > list_row_count(bases)) return;
  if (ui->后结算_人员价格标签->text().isEmpty()) {
    order_information("您还没有选择用户");
    return;
  }
  PotbasePick pick;
  pick.serial = serial();
  pick.base_id = list_cell(bases, row, 1);
  pick.name = list_cell(bases, row, 2);
  pick.price = list_cell(bases, row, 3);
  pick.second_consumption = picks_are_second_consumption();
  // Preset to the no-connection reason, which is the message when conn is null.
  QString error = "没有数据库连接";
  db::Connection* conn = order_connection();
  std::optional<BillLines> lines;
  const db::Outcome added = conn ? order_potbase(*conn, pick, &error, &lines) : db::Outcome::Failed;
  const bool shown = added == db::Outcome::Done && lines;
  if (shown) {
    show_bill_lines(*lines);
  } else if (added == db::Outcome::Done) {
    fill_order_cart();
  } else if (added == db::Outcome::Unknown) {
    order_error(unknown_outcome_message("加入锅底", bill_to_check(pick.serial), error));
  } else {
    order_information(with_reason("加入失败", error));
  }
  hint("输入拼音可查询商品，例如：啤酒 输入：pj 不分大小写！", 680, 50);
  recalc_order(shown);
}

void TableOrderWindow::on_order_cart_cell_clicked(int row, int column) {
  if (column == 7) on_order_cart_double_clicked(row);
}

void TableOrderWindow::on_order_cart_double_clicked(int row) {
  QTableView* cart = ui->临时商品列表框;
  if (row < 1 || row > list_row_count(cart)) return;
  TakeBack request;
  request.serial = serial();
  request.line_id = list_cell(cart, row, 1);
  request.keep_stock = keeps_stock();
  request.second_consumption = picks_are_second_consumption();
  // A cart line with a value in column 5 is a goods line and asks for a count; other lines go back
  // without the pad.
  const bool goods_line = !list_cell(cart, row, 5).isEmpty();
  if (goods_line) {
    const std::optional<QString> typed = ask_quantity(this);
    // Closing the pad cancels the take-back.
    if (!typed) return;
    // An empty pad (or a 0) takes back nothing, a count of 0: the line is only priced anew.
    if (!kNothingTyped.match(*typed).hasMatch()) {
      const std::optional<long long> count = whole_quantity(*typed);
      if (!count) {
        order_information(kNotWhole);
        return;
      }
      request.count = *count;
    }
  }
  QString error = "没有数据库连接";
  db::Connection* conn = order_connection();
  // A take-back (a line only priced anew too) reads the bill's lines in its transaction.
  std::optional<BillLines> lines;
  const TakeBackResult result = conn ? take_back_line(*conn, request, &error, &lines) : TakeBackResult::Failed;
  switch (result) {
    // Nothing changed, so nothing is read again.
    case TakeBackResult::TooMany:
      order_information("您输入的数量不能大于商品的数量");
      return;
    case TakeBackResult::LineGone:
      order_error("该商品已被其他收银台修改，请重新打开本桌");
      break;
    case TakeBackResult::Failed:
      order_error(with_reason("操作失败", error));
      break;
    case TakeBackResult::Unknown:
      order_error(unknown_outcome_message("退菜", bill_to_check(request.serial), error));
      break;
    case TakeBackResult::Removed:
    case TakeBackResult::Reduced:
      break;
  }
  // The goods list shows all offered goods again, with their stock as it is now.
  if (goods_line && conn) fill_order_goods(offered_goods(*conn));
  // Lines read in the take-back's transaction are shown; otherwise the cart and the second
  // consumption are read apart.
  if (lines) {
    show_bill_lines(*lines);
  } else {
    fill_order_cart();
    fill_second_consumption();
  }
  // Called with true after every take-back that reached this point, failed ones included.
  recalc_order(true);
  hint_after_change();
}

void TableOrderWindow::hint_after_change() {
  const bool open = table_open();
  // Hints only for a free, in-use or overtime table.
  if (panel_.state != kTableFree && !open) return;
  // Four hints: pay-first open tables are told to clear, pay-first free ones to settle, pay-later
  // open ones to settle, pay-later free ones to open.
  if (pay_first()) {
    if (open) hint("如果客人离开请点击清台,并退还押金", 560, 510);
    else hint("现在就可以结算了噢！", 630, 520);
  } else {
    if (open) hint("如果客人离开点击结算噢！", 650, 520);
    else hint("现在就可以开台了噢！", 690, 520);
  }
}
