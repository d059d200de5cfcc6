/*
 * Builds and drives the table order window. It takes the selected table's panel and open bill,
 * fills the category, goods, hot-pot, cart and second-consumption lists, and recalculates after
 * each count, deposit or cart change. Each recalculation writes the bill back with
 * rewrite_open_bill or rewrite_paid_bill. open_table_order_window keeps one hidden window per
 * parent: reopen restores the form look remembered at construction, resets per-opening members and
 * runs on_order_created again. The front desk state carries panel, prices and counts shared with
 * the windows opened from here, and reserved_serial_ is given back when an opening ends or the
 * window is destroyed.
 */
#include "frontdesk/order_window/table_order_window.h"

#include "frontdesk/floor/change_table_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>

#include <utility>

#include "core/state/program_clock.h"
#include "core/kit/balloon_tip.h"
#include "core/kit/enter_key.h"
#include "core/kit/list_view.h"
#include "core/kit/modal.h"
#include "core/kit/skin.h"
#include "core/kit/skin_picture.h"
#include "core/shell/message_window.h"
#include "core/shell/settings_window_hooks.h"
#include "core/state/settings_store.h"
#include "core/state/unknown_outcome.h"
#include "frontdesk/floor/table_toggles.h"
#include "frontdesk/order_window/help_hint.h"
#include "frontdesk/order_window/order_window_support.h"
#include "frontdesk/stores/front_desk_state.h"
#include "frontdesk/stores/order_items.h"
#include "frontdesk/stores/order_reads.h"
#include "frontdesk/stores/paid_bill.h"
#include "helpers.h"
#include "ini_file.h"
#include "ui_TableOrderWindow.h"
#include "core/state/failure_text.h"

namespace {

const QColor kActionColour(0, 0, 255);  // the blue of the columns the user clicks
// With a border the sheet draws the whole button itself: with a colour alone the style drew the
// native button in that colour and cached the picture anew for every button of every opening.
const char* const kDisabledLook = "background-color: #808080; border: 1px solid #5a5a5a;";

// A width of 0 hides the column, and an action column is drawn in kActionColour as a click target.
struct Column {
  QString title;
  int width;
  bool action = false;
};

// list_set_column_widths and set_column_color count columns from 1, but setColumnHidden counts
// from 0, hence i and i + 1 side by side. The cart's 编号 (width 0) is hidden as column 0, and its
// 减少 action column is coloured as column 7.
void set_columns(QTableView* list, const std::vector<Column>& columns) {
  QStringList titles;
  for (const Column& c : columns) titles << c.title;
  list_set_columns(list, titles);
  std::vector<std::pair<int, int>> widths;
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    if (columns[i].width == 0) list->setColumnHidden(i, true);
    else widths.emplace_back(i + 1, columns[i].width);
    if (columns[i].action) list_model(list)->set_column_color(i + 1, kActionColour);
  }
  list_set_column_widths(list, widths);
}

db::Connection* connection() { return order_connection(); }

QString two_decimals(const QString& text) { return Money::from_text(text).to_text(); }

void show_error(const QString& text) { order_error(text); }

// A list's click or double-click as the handlers count it: row and column from 1.
auto cell(TableOrderWindow* w, void (TableOrderWindow::*handler)(int, int)) {
  return [w, handler](const QModelIndex& index) { (w->*handler)(index.row() + 1, index.column() + 1); };
}
auto row(TableOrderWindow* w, void (TableOrderWindow::*handler)(int)) {
  return [w, handler](const QModelIndex& index) { (w->*handler)(index.row() + 1); };
}

}  // namespace

// Reads the table's panel together with its open bill. On failure the front desk state is left
// untouched and false is returned. On success the panel becomes both the selected table and the
// floor panel that the constructor and reopen copy, and the bill is handed to keep_floor_bill.
bool select_floor_table(const QString& table_id) {
  // The preset reason is what the message gives when there is no connection.
  QString error = kNoConnectionReason;
  std::optional<TablePanel> panel;
  std::optional<db::Row> bill;
  if (db::Connection* conn = connection()) panel = read_table_panel(*conn, table_id, &error, &bill);
  if (!panel) {
    show_error(with_reason("读取桌台失败", error));
    return false;
  }
  FrontDeskState& fd = front_desk_state();
  fd.selected_table_id = panel->id;
  fd.floor_panel = *panel;
  keep_floor_bill(std::move(bill));
  return true;
}

namespace {

// Marks the window an opening left with its parent for the next one.
const char* const kKeptProperty = "kept_for_next_opening";

// Only a hidden direct child carrying the property qualifies, and the first one found is taken.
TableOrderWindow* kept_order_window(QWidget* parent) {
  for (TableOrderWindow* w : parent->findChildren<TableOrderWindow*>(Qt::FindDirectChildrenOnly))
    if (w->property(kKeptProperty).toBool() && !w->isVisible()) return w;
  return nullptr;
}

}  // namespace

// Without a parent, a window on the stack serves one opening and is destroyed afterwards. A window
// that is not ready, because its open bill could not be read, returns Rejected without being
// shown.
int open_table_order_window(QWidget* parent) {
  if (!parent) {
    TableOrderWindow window;
    return window.ready() ? open_modal(window) : QDialog::Rejected;
  }
  // Setting up the form and its five lists costs more than filling them: the window stays with
  // its parent between openings. One still open (an opening from inside an opening) is not taken.
  TableOrderWindow* window = kept_order_window(parent);
  if (window) {
    window->reopen();
  } else {
    // Owned by its parent, the window lives on until the parent is destroyed. The property marks
    // it for kept_order_window.
    window = new TableOrderWindow(parent);
    window->setProperty(kKeptProperty, true);
  }
  // If the window is deleted during the modal run, the QPointer turns null and end_opening is
  // skipped.
  const QPointer<TableOrderWindow> alive(window);
  const int result = window->ready() ? open_modal(*window) : QDialog::Rejected;
  // Gives back the serial and hides the window, which is what lets kept_order_window find it for
  // the next opening.
  if (alive) window->end_opening();
  return result;
}

TableOrderWindow::TableOrderWindow(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TableOrderWindow>()), panel_(front_desk_state().floor_panel) {
  ui->setupUi(this);
  keep_enter_off_buttons(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Both start hidden. Only apply_mode_and_state shows them, for an open pay-first table, and
  // restore_form_look hides them again on reopen.
  ui->标签EX16->hide();
  ui->后结算_押金编辑框->hide();
  // Runs before remember_form_look, so the buttons' cleared captions are what each reopen brings
  // back.
  show_party_button_pictures();
  connect(ui->老人加按钮, &QPushButton::clicked, this, &TableOrderWindow::on_order_elder_plus_clicked);
  connect(ui->成人加按钮, &QPushButton::clicked, this, &TableOrderWindow::on_order_adult_plus_clicked);
  connect(ui->儿童加按钮, &QPushButton::clicked, this, &TableOrderWindow::on_order_child_plus_clicked);
  connect(ui->老人减按钮, &QPushButton::clicked, this, &TableOrderWindow::on_order_elder_minus_clicked);
  connect(ui->成人减按钮, &QPushButton::clicked, this, &TableOrderWindow::on_order_adult_minus_clicked);
  connect(ui->儿童减按钮, &QPushButton::clicked, this, &TableOrderWindow::on_order_child_minus_clicked);
  // User actions only: the program's own setting of the box and the text does not recalculate.
  connect(ui->后结算_押金选择框, &QCheckBox::clicked, this, &TableOrderWindow::on_order_deposit_toggled);
  connect(ui->后结算_押金编辑框, &QLineEdit::textEdited, this, &TableOrderWindow::on_order_deposit_changed);
  connect(ui->后结算_开台按钮, &QPushButton::clicked, this, &TableOrderWindow::on_order_open_table_clicked);
  connect(ui->按钮EX5, &QPushButton::clicked, this, &TableOrderWindow::on_order_reserve_clicked);
  connect(ui->按钮EX4, &QPushButton::clicked, this, &TableOrderWindow::on_order_disable_clicked);
  connect(ui->分类列表框, &QTableView::clicked, this, cell(this, &TableOrderWindow::on_order_category_cell_clicked));
  connect(ui->后结算_拼音编辑框, &QLineEdit::textChanged, this, &TableOrderWindow::on_order_pinyin_changed);
  connect(ui->商品列表框, &QTableView::clicked, this, cell(this, &TableOrderWindow::on_order_goods_cell_clicked));
  connect(ui->商品列表框, &QTableView::doubleClicked, this, row(this, &TableOrderWindow::on_order_goods_double_clicked));
  connect(ui->后结算_锅底列表框, &QTableView::clicked, this, cell(this, &TableOrderWindow::on_order_potbase_cell_clicked));
  connect(ui->后结算_锅底列表框, &QTableView::doubleClicked, this,
          row(this, &TableOrderWindow::on_order_potbase_double_clicked));
  connect(ui->临时商品列表框, &QTableView::clicked, this, cell(this, &TableOrderWindow::on_order_cart_cell_clicked));
  connect(ui->临时商品列表框, &QTableView::doubleClicked, this, row(this, &TableOrderWindow::on_order_cart_double_clicked));
  connect(ui->后结算_结算按钮, &QPushButton::clicked, this, &TableOrderWindow::on_order_settle_clicked);
  connect(ui->按钮EX3, &QPushButton::clicked, this, &TableOrderWindow::on_order_clear_table_clicked);
  connect(ui->按钮EX2, &QPushButton::clicked, this, &TableOrderWindow::on_order_change_table_clicked);
  connect(ui->开台_退保按钮, &QPushButton::clicked, this, &TableOrderWindow::on_order_exit_clicked);
  connect(ui->商品_分类添加, &QPushButton::clicked, this, &TableOrderWindow::on_order_potbase_setup_clicked);
  set_up_lists();
  // Taken after the form and lists are set up and before on_order_created changes captions, styles
  // and enabling. Each reopen therefore starts from the untouched form.
  remember_form_look();
  on_order_created();
}

// A window destroyed without end_opening still gives back its reserved serial.
TableOrderWindow::~TableOrderWindow() { release_reserved_serial(); }

void TableOrderWindow::release_reserved_serial() {
  // However the window ended, its bill is opened, its order cancelled or left: the serial needs
  // no reservation any more. One not given back is given back at the next safe moment.
  if (!reserved_serial_.isEmpty() && state_exists())
    if (db::Connection* conn = connection()) release_bill_serial(*conn, reserved_serial_);
  reserved_serial_.clear();
}

void TableOrderWindow::end_opening() {
  release_reserved_serial();
  // Hiding comes after the release, since a hidden kept window is the one taken by the next
  // opening.
  hide();
}

namespace {

// The controls the form names; the parts a control makes for itself (a list's scroll bars and
// headers) are left to it.
std::vector<QWidget*> form_controls(QWidget* window) {
  std::vector<QWidget*> controls;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) controls.push_back(w);
  return controls;
}

}  // namespace

void TableOrderWindow::remember_form_look() {
  for (QWidget* w : form_controls(this)) {
    const auto* button = qobject_cast<QAbstractButton*>(w);
    // Enabled means not explicitly disabled. Hidden counts only a hide set on the control itself,
    // so a control not yet shown because its window is not shown counts as visible.
    form_look_.push_back({w, w->property("text").toString(), w->styleSheet(), !w->testAttribute(Qt::WA_Disabled),
                          w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden(),
                          button && button->isChecked()});
  }
}

void TableOrderWindow::restore_form_look() {
  // No control keeps the focus from the previous opening; reopen gives it out again.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  for (const ControlLook& look : form_look_) {
    QWidget* w = look.control;
    if (!w) continue;
    // The program's own setting of a control is not the user's: no search, no recalculation.
    const QSignalBlocker quiet(w);
    // Only controls that have a text property get one. Setting an unknown property would create a
    // dynamic one.
    if (w->property("text").isValid() && w->property("text").toString() != look.text) w->setProperty("text", look.text);
    if (w->styleSheet() != look.style) w->setStyleSheet(look.style);
    // WA_Disabled equal to the remembered enabled flag means the state is the opposite of the
    // remembered one, so setEnabled runs only on a difference.
    if (w->testAttribute(Qt::WA_Disabled) == look.enabled) w->setEnabled(look.enabled);
    if (w->isHidden() != look.hidden) w->setVisible(!look.hidden);
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isChecked() != look.checked)
      button->setChecked(look.checked);
    // Lists and other scrolled controls return to their top-left corner.
    if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(w)) {
      scrolled->horizontalScrollBar()->setValue(0);
      scrolled->verticalScrollBar()->setValue(0);
    }
  }
}

// The order matters. The previous serial is given back and the window hidden first, then the form
// restored and the per-opening members reset. Only then does on_order_created read the settings
// and bill again and reserve a new serial if the table has none.
void TableOrderWindow::reopen() {
  end_opening();
  restore_form_look();
  list_clear(ui->二次消费列表框);
  panel_ = front_desk_state().floor_panel;
  tag_.clear();
  hints_.clear();
  drop_waiting_balloon_tip(this);
  category_ids_.clear();
  // load_open_bill may set this to false again if the bill cannot be read.
  ready_ = true;
  typed_deposit_.clear();
  table_changed_ = false;
  stored_bill_.reset();
  // Centred on its parent again, as a new window opens, wherever this one was moved to.
  setAttribute(Qt::WA_Moved, false);
  // The result starts at 0, as a new dialog's does, so a previous Accepted does not carry into
  // this opening.
  setResult(0);
  on_order_created();
  // A new window without a focused control gives the focus to the first one it can take when it
  // is first activated; this one may still count as the active window and not be activated anew.
  if (!focusWidget())
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
      if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled()) {
        w->setFocus(Qt::ActiveWindowFocusReason);
        break;
      }
}

// The six party buttons show pictures from the run folder; a missing picture leaves the caption,
// so the button still says what it does.
void TableOrderWindow::show_party_button_pictures() {
  const QString folder = get_current_directory() + "/skin/anniu_skin/";
  const QPixmap plus(folder + "jia.png"), minus(folder + "jian.png");
  const std::pair<QPushButton*, const QPixmap*> buttons[] = {
      {ui->老人加按钮, &plus},  {ui->成人加按钮, &plus},  {ui->儿童加按钮, &plus},
      {ui->老人减按钮, &minus}, {ui->成人减按钮, &minus}, {ui->儿童减按钮, &minus}};
  for (const auto& [b, picture] : buttons) {
    if (picture->isNull()) continue;
    b->setIcon(*picture);
    // A 40×40 button gets a 32×32 icon, leaving a 4-pixel margin on each side.
    b->setIconSize(b->size() - QSize(8, 8));
    b->setText({});
  }
}

// The serial label is the window's one record of the bill serial; on_order_created fills it.
QString TableOrderWindow::serial() const { return ui->后结算_流水标签->text(); }

long long TableOrderWindow::category_id(int row) const {
  // Rows count from 1 and map to category_ids_[row - 1]. Row 0 or a row past the loaded categories
  // gives 0.
  return row >= 1 && row <= static_cast<int>(category_ids_.size()) ? category_ids_[row - 1] : 0;
}

void TableOrderWindow::hint(const QString& text, int dx, int dy) {
  // The text is recorded only when show_help_hint reports the hint as shown. The record is cleared
  // on reopen.
  if (show_help_hint(this, text, QPoint(dx, dy))) hints_ << text;
}

void TableOrderWindow::on_order_created() {
  ProgramState& s = state();
  FrontDeskState& fd = front_desk_state();
  // The mode may have been switched on another terminal since this one loaded its settings.
  settings_read_ = false;
  // A failed read keeps the previous settings_row and leaves settings_read_ false. That in turn
  // stops load_open_bill from taking the floor's bill.
  if (db::Connection* conn = connection())
    if (std::optional<SettingsRecord> settings = read_settings_row(*conn)) {
      s.settings_row = *settings;
      settings_read_ = true;
    }

  const QString skin = read_ini_value("皮肤", "皮肤", get_current_directory() + "/skin/change_skin/skin.ini");
  // The skin number comes from the skin ini file in the run folder.
  load_skin_picture(static_cast<int>(text_to_number(skin)));
  apply_skin(ui->窗口EX1, s.skin_picture);

  setWindowTitle(panel_.name);
  ui->标签EX17->setText("当前桌号： " + panel_.name);
  const QString mode = s.settings_row.消费模式;
  ui->结算模式标签EX17->setText(mode + "模式");
  if (mode == kPayAfter) {
    ui->开台提示标签->setStyleSheet("color: #0000ff;");
    ui->开台提示标签->setText("开台后增减人员或者添加商品点击退出即可！");
  } else {
    ui->开台提示标签->setStyleSheet("color: #ff0000;");
    ui->开台提示标签->setText("开台后增减人员或者添加商品点击保存即可！");
  }
  // The staff cannot type into these boxes. The counts change through the plus and minus buttons,
  // and the amounts through the program.
  for (QLineEdit* box : {ui->后结算_老人编辑框, ui->后结算_成人编辑框, ui->后结算_儿童编辑框, ui->后结算_本次消费编辑框})
    box->setEnabled(false);

  QString serial = panel_.serial;
  // A table with a bill keeps that bill's serial. Otherwise a new one is made, and
  // reserved_serial_ remembers it so it can be given back or used when the table opens.
  if (serial.isEmpty()) {
    std::optional<QString> fresh;
    const QDateTime now = program_now();
    if (db::Connection* conn = connection()) fresh = make_bill_serial(*conn, now);
    if (fresh) reserved_serial_ = *fresh;
    // Unchecked, the serial is checked again when the table is opened.
    serial = fresh.value_or(now.toString("yyyyMMddHHmmss"));
  }
  ui->后结算_流水标签->setText(serial);

  apply_mode_and_state();

  fd.order_hotpot_settings = hotpot_setting_fields(s.settings_row.锅底);
  const HotpotMode hotpot = hotpot_mode(fd.order_hotpot_settings);
  // An unknown hot-pot mode leaves the list and the hint as they were. A one-per-table mode
  // disables the per-person pot list.
  if (hotpot.known) {
    ui->后结算_锅底列表框->setEnabled(!hotpot.one_per_table);
    ui->锅底提示标签->setText(hotpot.one_per_table ? "提示：您现在开启的是一桌一个锅底模式 、请设置适合自己的模式！"
                                                   : "提示：您现在开启的是一人一锅底模式 、请设置适合自己的模式！");
  }

  load_goods_categories();
  load_potbase_list();
  fill_order_cart();
  load_open_bill();
  // When the bill could not be read, the goods list stays unfilled and the window is not opened.
  if (!ready_) return;
  if (db::Connection* conn = connection())
    fill_order_goods(offered_goods(*conn));
  else
    fill_order_goods(std::nullopt);

  // On an open pay-first table, the counts already on the bill become the baseline that second
  // consumption is measured from.
  const bool open = panel_.state == kTableInUse || panel_.state == kTableOvertime;
  if (mode == kPayFirst && open) {
    fd.opened_elder_count = static_cast<int>(party_count(ui->后结算_老人人数标签->text()));
    fd.opened_adult_count = static_cast<int>(party_count(ui->后结算_成人人数标签->text()));
    fd.opened_child_count = static_cast<int>(party_count(ui->后结算_儿童人数标签->text()));
    fd.opened_person_count = fd.opened_elder_count + fd.opened_adult_count + fd.opened_child_count;
  }
}

namespace {

// What the window offers by consumption mode and table state. Unnamed controls keep their form state.
struct StateRule {
  // The fields are whether the open, settle, clear and change buttons are enabled, followed by the
  // deposit box's enabling (nullopt: left as it is) and the open button's caption.
  bool open, settle, clear, change;
  std::optional<bool> deposit_box;
  const char* open_caption;  // null: kept
};

// Pay-first: a free table can only settle, an open one can clear and change, and a reserved or
// disabled one can settle, changing only when disabled. Pay-after: a free table can open with
// 点我开台, an open one can settle and change under 开台成功, and any other known state can open.
StateRule state_rule(bool pay_first, const QString& table) {
  const bool open = table == kTableInUse || table == kTableOvertime;
  if (pay_first) {
    // The first checkout opens the table, so the open button never does.
    if (table == kTableFree) return {false, true, false, false, std::nullopt, nullptr};
    if (open) return {false, false, true, true, false, nullptr};
    return {false, true, false, table == kTableDisabled, false, nullptr};
  }
  if (table == kTableFree) return {true, false, false, false, std::nullopt, "点我开台"};
  if (open) return {false, true, false, true, false, "开台成功"};
  return {true, false, false, false, false, "点我开台"};
}

}  // namespace

void TableOrderWindow::apply_mode_and_state() {
  const bool pay_first = state().settings_row.消费模式 == kPayFirst;
  const QString& table = panel_.state;
  const bool open = table == kTableInUse || table == kTableOvertime;
  QPushButton* open_button = ui->后结算_开台按钮;
  // Only these five states get a rule. For any other, pay-first disables just the open button and
  // pay-after changes nothing.
  const bool known = open || table == kTableFree || table == kTableReserved || table == kTableDisabled;
  if (!pay_first) {
    ui->标签EX16->hide();
    ui->后结算_本次消费编辑框->hide();
  }
  if (known) {
    const StateRule rule = state_rule(pay_first, table);
    open_button->setEnabled(rule.open);
    if (rule.open_caption) open_button->setText(rule.open_caption);
    ui->后结算_结算按钮->setEnabled(rule.settle);
    ui->按钮EX3->setEnabled(rule.clear);
    ui->按钮EX2->setEnabled(rule.change);
    if (rule.deposit_box) ui->后结算_押金选择框->setEnabled(*rule.deposit_box);
  } else if (pay_first) {
    open_button->setEnabled(false);
  }
  if (table == kTableFree) {
    if (pay_first) ui->后结算_本次消费编辑框->hide();
    hint("点击加号增加就餐人数！", 130, 80);
  } else if (open) {
    if (pay_first) {
      // The bill of an open pay-first table is already paid, so leaving books the pending changes
      // instead of cancelling; finish_pay_first_order tests this tag.
      set_tag("js");
      ui->开台_退保按钮->setText("保存");
      ui->按钮EX4->setEnabled(false);
      ui->按钮EX5->setEnabled(false);
      ui->标签EX16->show();
      ui->后结算_本次消费编辑框->show();
      hint("如果客人离开请点击清台,并退还押金", 560, 510);
    }
    ui->后结算_拼音编辑框->setFocus();
  }

  // Only disabled buttons are greyed. An enabled one keeps the style the form restore gave it.
  for (QPushButton* b : {open_button, ui->按钮EX2, ui->按钮EX4, ui->按钮EX5, ui->按钮EX3, ui->后结算_结算按钮})
    if (!b->isEnabled()) b->setStyleSheet(kDisabledLook);

  // The reserve and disable buttons name the state they would switch the table to.
  if (table == kTableFree) {
    ui->按钮EX5->setText("预留");
    ui->按钮EX4->setText("停用");
  } else if (table == kTableReserved) {
    ui->按钮EX5->setText("闲置");
  } else if (table == kTableDisabled) {
    ui->按钮EX4->setText("闲置");
  }
  if (open) {
    if (!pay_first) hint("如果客人离开点击结算噢！", 650, 520);
    else hint("如果客人离开请点击清台,并退还押金", 560, 510);
  }
}

void TableOrderWindow::set_up_lists() {
  set_columns(ui->分类列表框, {{"商品分类", 72}});
  set_columns(ui->商品列表框, {{"编号", 40}, {"名称", 120}, {"剩余数量", 60}, {"价格", 60}, {"增加", 40, true}});
  set_columns(ui->后结算_锅底列表框, {{"编号", 60}, {"名称", 140}, {"价格", 140}, {"购物车", 40, true}});
  // The cart's 编号, 商品编号 and 锅底编号 columns are hidden. Counted from 1, cart_lines reads its columns
  // 4 to 6 (价格, 商品编号, 锅底编号).
  set_columns(ui->临时商品列表框, {{"编号", 0},
                                   {"名称", 200},
                                   {"数量", 80},
                                   {"价格", 100},
                                   {"商品编号", 0},
                                   {"锅底编号", 0},
                                   {"减少", 40, true}});
  // Counted from 1, second_pay_order reads columns 1 to 3 (name, quantity, price) and recalc_order
  // reads columns 3 to 5 (价格, 编号, 锅底编号).
  set_columns(ui->二次消费列表框, {{"名称", 100}, {"数量", 100}, {"价格", 80}, {"编号", 80}, {"锅底编号", 80}});
  // A long name is cut before the click targets behind it leave the list.
  for (QTableView* list : {ui->商品列表框, ui->后结算_锅底列表框, ui->临时商品列表框}) list_set_yielding_column(list, 2);
  list_set_yielding_column(ui->二次消费列表框, 1);
}

void TableOrderWindow::load_goods_categories() {
  category_ids_.clear();
  std::vector<QStringList> rows;
  db::Connection* conn = connection();
  // The ids are kept in row order, so category_id(row) maps a clicked row back. A failed read
  // leaves the list and the ids empty.
  if (const auto categories = conn ? read_goods_categories(*conn) : std::nullopt) {
    for (const GoodsCategory& category : *categories) {
      category_ids_.push_back(category.id);
      rows.push_back({category.name});
    }
  }
  list_set_rows(ui->分类列表框, std::move(rows));
}

void TableOrderWindow::load_potbase_list() {
  std::vector<QStringList> rows;
  db::Connection* conn = connection();
  if (const auto bases = conn ? read_hotpot_bases(*conn) : std::nullopt)
    for (const HotpotBase& base : *bases) rows.push_back({base.id, base.name, two_decimals(base.price), "+"});
  list_set_rows(ui->后结算_锅底列表框, std::move(rows));
}

void TableOrderWindow::fill_order_cart() {
  db::Connection* conn = connection();
  std::vector<QStringList> cart;
  // A failed read shows an empty cart.
  if (auto lines = conn ? read_cart_lines(*conn, serial()) : std::nullopt) cart = std::move(*lines);
  show_cart_lines(cart);
}

void TableOrderWindow::fill_second_consumption() {
  db::Connection* conn = connection();
  std::vector<QStringList> pending;
  if (auto lines = conn ? read_pending_lines(*conn, serial()) : std::nullopt) pending = std::move(*lines);
  list_set_rows(ui->二次消费列表框, std::move(pending));
}

void TableOrderWindow::show_cart_lines(const std::vector<QStringList>& lines) {
  std::vector<QStringList> cart;
  cart.reserve(lines.size());
  for (const QStringList& line : lines)
    cart.push_back({line[0], line[1], line[2], two_decimals(line[3]), line[4], line[5], "-"});
  list_set_rows(ui->临时商品列表框, std::move(cart));
}

void TableOrderWindow::show_bill_lines(const BillLines& lines) {
  show_cart_lines(lines.cart);
  list_set_rows(ui->二次消费列表框, std::vector<QStringList>(lines.pending));
}

void TableOrderWindow::fill_order_goods(std::optional<std::vector<QStringList>> goods) {
  std::vector<QStringList> rows;
  // No goods gives an empty list. Each row needs at least four fields, and the price at index 3 is
  // reformatted before "+" fills the 增加 column.
  if (goods) rows = std::move(*goods);
  for (QStringList& row : rows) {
    row[3] = two_decimals(row[3]);
    row << QStringLiteral("+");
  }
  list_set_rows(ui->商品列表框, std::move(rows));
}

void TableOrderWindow::show_prices(const PriceTriple& prices, bool stored) {
  const SettingsRecord& settings = state().settings_row;
  ui->后结算_老人价格标签->setText("老人" + prices.elder + "元一位");
  ui->后结算_成人价格标签->setText("成人" + prices.adult + "元一位");
  ui->后结算_儿童价格标签->setText("儿童" + prices.child + "元一位");
  const QString tableware = "提示：消毒餐具每套" + settings.餐具;
  // With stored prices only the tableware price is shown. Otherwise the per-table pot fee is added
  // in one-per-table mode, and an unknown mode leaves the label as it was.
  if (stored) {
    ui->后结算_餐具价格标签->setText(tableware + "元  ");
    return;
  }
  const HotpotMode hotpot = hotpot_mode(front_desk_state().order_hotpot_settings);
  if (!hotpot.known) return;
  ui->后结算_餐具价格标签->setText(hotpot.one_per_table ? tableware + "元   锅底每桌：" + hotpot.fee_per_table + "元"
                                                        : tableware + "元  ");
}

void TableOrderWindow::load_open_bill() {
  FrontDeskState& fd = front_desk_state();
  std::optional<db::Result> bill;
  // The bill the floor read with the table at the click just before is taken as it was read.
  // Only while the server answers: a window whose first read failed does not open on it.
  if (settings_read_ && fd.floor_bill && !panel_.serial.isEmpty() && (*fd.floor_bill)["流水"] == serial() &&
      floor_bill_read_within(kFloorBillFreshMs)) {
    bill.emplace();
    bill->rows.push_back(*fd.floor_bill);
  } else if (db::Connection* conn = connection()) {
    bill = read_bill(*conn, serial());
  }
  // A free table has no serial, so a failed read still opens it empty. A table with a bill stays
  // closed instead.
  if (!bill && !panel_.serial.isEmpty()) {
    // Shown empty, the window would write its empty figures over the open bill at the next click.
    ready_ = false;
    show_error(with_reason("读取账单失败，请稍后再试！", failure_reason(connection())));
    return;
  }
  // With no bill, field() gives empty text for every column.
  const db::Row row = bill && !bill->empty() ? bill->rows.front() : db::Row();
  const auto field = [&row](const char* column) { return row.size() ? row[column] : QString(); };
  stored_bill_.reset();
  // The stored row is what recalc_order passes as the state the bill is expected to be in when it
  // rewrites it.
  if (row.size())
    stored_bill_ = BillRowTexts{serial(),       row["桌号"],       row["人次"], row["老人"], row["成人"],
                                row["儿童"],    row["押金"],       row["现金消费"], row["操作员"], row["餐具"],
                                row["酒水"],    row["成老童"],     row["自定义押金"], row["锅底"]};

  ui->后结算_老人编辑框->setText(field("老人"));
  ui->后结算_老人人数标签->setText(field("老人"));
  ui->后结算_成人编辑框->setText(field("成人"));
  ui->后结算_成人人数标签->setText(field("成人"));
  ui->后结算_儿童编辑框->setText(field("儿童"));
  ui->后结算_儿童人数标签->setText(field("儿童"));
  ui->后结算_人员价格标签->setText(field("成老童"));
  ui->后结算_酒水锅底价格标签->setText(field("酒水"));
  ui->后结算_押金标签->setText(field("押金"));
  ui->后结算_餐具合计标签->setText(field("餐具"));
  ui->后结算_合计标签->setText(field("现金消费"));
  ui->锅底费用标签->setText(two_decimals(field("锅底")));

  {
    const QSignalBlocker quiet_box(ui->后结算_押金选择框);
    const QSignalBlocker quiet_edit(ui->后结算_押金编辑框);
    // "真" marks a custom deposit. Only then does the edit box show, holding the stored deposit.
    const bool typed = field("自定义押金") == "真";
    ui->后结算_押金选择框->setChecked(typed);
    typed_deposit_ = typed ? two_decimals(field("押金")) : QString();
    ui->后结算_押金编辑框->setText(typed_deposit_);
    ui->后结算_押金编辑框->setVisible(typed);
  }

  const QString band = field("时间段");
  // The stored band is split on '-'. recalc_order joins the parts again with '-' to ask
  // stored_band_prices whether the bill carries its own prices.
  fd.order_band_prices = band.isEmpty() ? QStringList() : band.split('-');
  const std::optional<PriceTriple> stored = stored_band_prices(band);
  // A bill without its three prices charges today's, never those of the previous window.
  const PriceTriple prices = stored.value_or(state().period_prices);
  fd.order_elder_price = prices.elder;
  fd.order_adult_price = prices.adult;
  fd.order_child_price = prices.child;
  show_prices(prices, stored.has_value());
  // "0.00" is what nothing_due treats as nothing due, so a fresh opening books nothing.
  ui->后结算_本次消费编辑框->setText("0.00");
}

std::vector<BillLine> TableOrderWindow::cart_lines() const {
  std::vector<BillLine> lines;
  QTableView* cart = ui->临时商品列表框;
  const int n = list_row_count(cart);
  for (int r = 1; r <= n; ++r) lines.push_back({list_cell(cart, r, 4), list_cell(cart, r, 5), list_cell(cart, r, 6)});
  return lines;
}

BillRowTexts TableOrderWindow::bill_row_texts() const {
  const FrontDeskState& fd = front_desk_state();
  // The fields follow the order load_open_bill uses to build stored_bill_. The counts come from
  // the edit boxes and the amounts from the labels, and reordering either would write columns into
  // the wrong places.
  return {serial(),
          windowTitle(),
          fd.order_person_count,
          ui->后结算_老人编辑框->text(),
          ui->后结算_成人编辑框->text(),
          ui->后结算_儿童编辑框->text(),
          ui->后结算_押金标签->text(),
          ui->后结算_合计标签->text(),
          state().current_user_name,
          ui->后结算_餐具合计标签->text(),
          ui->后结算_酒水锅底价格标签->text(),
          ui->后结算_人员价格标签->text(),
          fd.order_custom_deposit,
          ui->锅底费用标签->text()};
}

void TableOrderWindow::recalc_order(bool pending_shown) {
  ProgramState& s = state();
  FrontDeskState& fd = front_desk_state();
  const SettingsRecord& settings = s.settings_row;
  const bool stored_prices = stored_band_prices(fd.order_band_prices.join('-')).has_value();

  BillInputs in;
  in.elder_count = ui->后结算_老人编辑框->text();
  in.adult_count = ui->后结算_成人编辑框->text();
  in.child_count = ui->后结算_儿童编辑框->text();
  // A bill with its own band is charged its stored prices, and any other bill today's period
  // prices.
  in.prices = stored_prices ? PriceTriple{fd.order_elder_price, fd.order_adult_price, fd.order_child_price}
                            : s.period_prices;
  in.tableware_price = settings.餐具;
  in.deposit_per_person = settings.押金;
  in.deposit_typed = ui->后结算_押金选择框->isChecked();
  in.typed_deposit = ui->后结算_押金编辑框->text();
  in.cart = cart_lines();
  in.hotpot = hotpot_mode(fd.order_hotpot_settings);
  in.shown_total = ui->后结算_合计标签->text();
  in.panel_total = panel_.total;
  const BillFigures f = compute_bill(in);

  fd.order_elder_amount = f.elder_amount;
  fd.order_adult_amount = f.adult_amount;
  fd.order_child_amount = f.child_amount;
  ui->后结算_老人人数标签->setText(f.elder_count);
  ui->后结算_成人人数标签->setText(f.adult_count);
  ui->后结算_儿童人数标签->setText(f.child_count);
  fd.order_person_count = f.person_count;
  fd.order_persons_amount = f.persons_amount;
  ui->后结算_人员价格标签->setText(f.persons_label);
  ui->后结算_餐具合计标签->setText(f.tableware_label);
  ui->后结算_押金标签->setText(f.deposit_label);
  fd.order_custom_deposit = f.custom_deposit;
  // Any label compute_bill gives no value for keeps its text.
  if (f.goods_label) ui->后结算_酒水锅底价格标签->setText(*f.goods_label);
  if (f.hotpot_label) ui->锅底费用标签->setText(*f.hotpot_label);
  if (f.total_label) ui->后结算_合计标签->setText(*f.total_label);

  const bool pay_first = settings.消费模式 == kPayFirst;
  const bool open = panel_.state == kTableInUse || panel_.state == kTableOvertime;
  // A table without a bill when the window opened has none until the window opens it: there is
  // nothing to write yet.
  db::Connection* conn = stored_bill_ || !panel_.serial.isEmpty() ? connection() : nullptr;
  if (conn) {
    QString error;
    // After the meal an open bill is never settled yet: one settled elsewhere is left alone. Paying
    // first the bill is paid: its figures follow the window only while its table holds it open,
    // and what it took stays.
    const BillRowTexts now = bill_row_texts();
    const BillRowTexts* stored = stored_bill_ ? &*stored_bill_ : nullptr;
    // Pay-first rewrites the paid bill by table id, and pay-after the open bill. Both compare
    // against the stored row when there is one.
    const db::Outcome written = pay_first ? rewrite_paid_bill(*conn, panel_.id, now, &error, stored)
                                          : rewrite_open_bill(*conn, now, &error, stored);
    // Only a confirmed write becomes the new expected state.
    if (written == db::Outcome::Done && stored_bill_) stored_bill_ = now;
    // Unknown: the columns stay unconfirmed and travel again with the next recalculation.
    if (written == db::Outcome::Unknown)
      show_error(unknown_outcome_message("账单保存", bill_to_check(now.serial), error));
    if (written == db::Outcome::Failed) {
      show_error(with_reason("账单保存失败", error));
    } else if (written == db::Outcome::Refused && open) {
      table_changed_ = pay_first;
      show_error(pay_first ? kPaidBillTableChanged : QString("该账单已经结算或不存在，修改没有保存！"));
    }
  }

  if (pay_first && open) {
    // The second-consumption list is read again unless the caller says it is already current.
    if (!pending_shown) fill_second_consumption();
    SecondConsumptionInputs sc;
    sc.elder = party_count(in.elder_count);
    sc.adult = party_count(in.adult_count);
    sc.child = party_count(in.child_count);
    sc.opened_elder = fd.opened_elder_count;
    sc.opened_adult = fd.opened_adult_count;
    sc.opened_child = fd.opened_child_count;
    sc.prices = {fd.order_elder_price, fd.order_adult_price, fd.order_child_price};
    sc.tableware_price = settings.餐具;
    sc.deposit_per_person = settings.押金;
    sc.deposit_typed = in.deposit_typed;
    QTableView* list = ui->二次消费列表框;
    for (int r = 1, n = list_row_count(list); r <= n; ++r)
      sc.lines.push_back({list_cell(list, r, 3), list_cell(list, r, 4), list_cell(list, r, 5)});
    const SecondConsumptionFigures x = compute_second_consumption(sc);
    fd.extra_elder_amount = x.elder_amount;
    fd.extra_adult_amount = x.adult_amount;
    fd.extra_child_amount = x.child_amount;
    fd.extra_tableware_amount = x.tableware_amount;
    fd.extra_deposit_amount = x.deposit_amount;
    fd.extra_hotpot_amount = x.hotpot_amount;
    fd.extra_total_amount = x.total_amount;
    fd.extra_goods_amount = x.goods_amount;
    fd.extra_persons_amount = x.persons_amount;
    fd.extra_elder_count = static_cast<int>(x.elder_count);
    fd.extra_adult_count = static_cast<int>(x.adult_count);
    fd.extra_child_count = static_cast<int>(x.child_count);
  }
  // The this-visit amount is set last. Paying first, a leading minus sends it to book_refund
  // instead of the second-consumption payment.
  ui->后结算_本次消费编辑框->setText(f.this_visit);
}

void TableOrderWindow::count_clicked(QLineEdit* box, bool plus) {
  // The count is stepped by party_count_plus or party_count_minus, and the whole bill
  // recalculated.
  box->setText(plus ? party_count_plus(box->text()) : party_count_minus(box->text()));
  recalc_order();
}

void TableOrderWindow::on_order_elder_plus_clicked() {
  hint("点击勾选可以自定义押金价格！", 345, 130);
  count_clicked(ui->后结算_老人编辑框, true);
}
void TableOrderWindow::on_order_adult_plus_clicked() { count_clicked(ui->后结算_成人编辑框, true); }
void TableOrderWindow::on_order_child_plus_clicked() { count_clicked(ui->后结算_儿童编辑框, true); }
void TableOrderWindow::on_order_elder_minus_clicked() { count_clicked(ui->后结算_老人编辑框, false); }
void TableOrderWindow::on_order_adult_minus_clicked() { count_clicked(ui->后结算_成人编辑框, false); }
void TableOrderWindow::on_order_child_minus_clicked() { count_clicked(ui->后结算_儿童编辑框, false); }

void TableOrderWindow::on_order_deposit_toggled() {
  FrontDeskState& fd = front_desk_state();
  const std::int64_t persons = party_count(ui->后结算_老人编辑框->text()) + party_count(ui->后结算_成人编辑框->text()) +
                               party_count(ui->后结算_儿童编辑框->text());
  // The person count is taken from the three boxes first, since the deposit depends on it.
  fd.order_person_count = QString::number(persons);
  ui->后结算_押金编辑框->setFocus();
  if (!ui->后结算_押金选择框->isChecked()) {
    ui->后结算_押金编辑框->hide();
    fd.order_custom_deposit = "假";
    // Unchecked: the deposit is the per-person deposit times the persons, so 10 with 3 persons
    // gives 30, and the typed amount is forgotten.
    ui->后结算_押金标签->setText(Money::from_text(state().settings_row.押金).times(persons).to_text());
    const QSignalBlocker quiet(ui->后结算_押金编辑框);
    ui->后结算_押金编辑框->clear();
    typed_deposit_.clear();
  } else {
    ui->后结算_押金编辑框->show();
    fd.order_custom_deposit = "真";
    // Checked: the deposit reads "0.00" until an amount is typed.
    ui->后结算_押金标签->setText("0.00");
  }
  hint("双击选择锅底，如果想增加锅底请到设置中添加！", 250, 180);
  recalc_order();
}

void TableOrderWindow::on_order_deposit_changed() {
  QLineEdit* box = ui->后结算_押金编辑框;
  // Only an amount is a deposit; while a figure is typed, an empty box counts as no deposit.
  if (!box->text().isEmpty() && !typed_amount(box->text())) {
    {
      const QSignalBlocker quiet(box);
      box->setText(typed_deposit_);
    }
    show_error(amount_refusal("自定义押金"));
    return;
  }
  typed_deposit_ = box->text();
  ui->后结算_押金标签->setText(typed_deposit_);
  recalc_order();
}

void TableOrderWindow::on_order_reserve_clicked() {
  // The window closes on a change: the goods in its cart of an order never opened go back.
  if (run_table_toggle(TableToggle::Reserve, *ui->按钮EX5, panel_.id, panel_.state, [this] { cancel_this_order(); }))
    done(QDialog::Accepted);
}

void TableOrderWindow::on_order_disable_clicked() {
  if (run_table_toggle(TableToggle::Disable, *ui->按钮EX4, panel_.id, panel_.state, [this] { cancel_this_order(); }))
    done(QDialog::Accepted);
}

void TableOrderWindow::on_order_open_table_clicked() {
  // A total of zero leaves the table closed.
  if (Money::from_text(ui->后结算_合计标签->text()) == Money()) {
    show_error("您还没有增加商品");
    return;
  }
  db::Connection* conn = connection();
  if (!conn) {
    show_error(with_reason("开台失败", kNoConnectionReason));
    return;
  }
  // The figures follow the prices frozen into the bill at this moment.
  recalc_order();
  const PriceTriple& prices = state().period_prices;
  OpenTableRequest request;
  request.table_id = panel_.id;
  request.bill = bill_row_texts();
  // Today's three prices are frozen into the bill as "elder-adult-child", the form load_open_bill
  // splits on '-'.
  request.band = prices.elder + "-" + prices.adult + "-" + prices.child;
  // A reserved serial is reported so the opening can use up that reservation.
  request.reserved = !reserved_serial_.isEmpty() && reserved_serial_ == request.bill.serial;
  QString error;
  switch (open_table(*conn, request, &error)) {
    case OpenTableResult::Opened:
      // The opening deleted the reservation with the bill's insert: nothing is left to give back.
      if (request.reserved) reserved_serial_.clear();
      show_message("操作成功", MessageInformation, state().skin_picture);
      ui->后结算_开台按钮->setText("开台成功");
      // The floor panel learns the new state and serial. With the caption now 开台成功,
      // on_order_exit_clicked in pay-after mode hands the total to the floor and accepts.
      front_desk_state().floor_panel.state = kTableInUse;
      front_desk_state().floor_panel.serial = serial();
      on_order_exit_clicked();
      return;
    case OpenTableResult::TableChanged:
      // Each refusal leaves the window open with its message; only an opened table closes it.
      show_error("开台失败：这张桌台已在其他终端开台或改变了状态，请退出后刷新再试！");
      return;
    case OpenTableResult::SerialTaken:
      show_error("开台失败：流水编号已被其他账单使用，请退出后重新开台！");
      return;
    case OpenTableResult::OrderTakenBack:
      show_error("开台失败：这次点单已被其他收银台收回（所点商品已退回库存），请退出后重新开台！");
      return;
    case OpenTableResult::Failed:
      show_error(with_reason("开台失败", error));
      return;
    case OpenTableResult::Unknown:
      show_error(unknown_outcome_message("开台", bill_to_check(request.bill.serial), error));
      return;
  }
}

void TableOrderWindow::on_order_change_table_clicked() {
  // The party has moved: this table's window has nothing left to show.
  if (change_table_over(this)) done(QDialog::Accepted);
}

void TableOrderWindow::on_order_potbase_setup_clicked() { open_settings_window("gd", this); }
