/*
 * Runs the goods page of the main window: a form for one goods item with its picture, over the
 * goods list and the category list. register_goods_page installs three callbacks that create the
 * page, load it each time it is shown and refresh it. Toolbar positions 1–4 lead to picture, add,
 * modify and delete. Add, modify and delete check the form with goods:: checks, write through the
 * program-wide connection and report each outcome. Four members carry state between calls.
 * picture_ holds the bytes a write would store. shown_quantity_ holds the quantity from the last
 * row click, used to compute a stock change. shown_ and shown_filtered_ record the current listing
 * so refresh_goods_lists can run it again.
 */
#include "backoffice/goods/goods_page.h"
#include "core/kit/hint_box.h"

#include <QGroupBox>
#include <QEvent>
#include <QFile>
#include <QTableView>
#include <QToolBar>
#include <QLayout>

#include "backoffice/goods/picture_chooser.h"
#include "backoffice/page_setup.h"
#include "backoffice/stores/goods_store.h"
#include "core/kit/list_view.h"
#include "core/kit/skin.h"
#include "core/kit/toolbar.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/shell/message_window.h"
#include "core/shell/settings_window_hooks.h"
#include "core/state/program_clock.h"
#include "frontdesk/stores/order_reads.h"
#include "core/state/program_state.h"
#include "core/state/unknown_outcome.h"
#include "helpers.h"
#include "pinyin.h"
#include "stored_text.h"
#include "ui_GoodsPage.h"
#include "core/state/failure_text.h"

namespace {

const QString kSearchHint = "请输入拼音简写查询";

// The order of these buttons fixes the positions 1 to 4 that on_goods_toolbar_clicked switches on.
const ToolbarButton kGoodsButtons[] = {
    {"插入图片", 100, "skin/anniu_skin/tupian.png"},
    {"添加", 80, "skin/anniu_skin/tianjia.png"},
    {"修改", 80, "skin/anniu_skin/xiugai.png"},
    {"删除", 80, "skin/anniu_skin/shanchu.png"},
};

// Every message on this page is shown with the program's skin picture.
void tell(const QString& text, int type) { show_message(text, type, state().skin_picture); }

// Can be null. Each caller here checks it before use.
db::Connection* connection() { return state().db_connection.get(); }

QString empty_goods_picture_file() { return get_current_directory() + "/skin/logo_skin/kong.jpg"; }

}  // namespace

// The page is parented to the goods page group, so Qt owns it. set_up_back_office_page routes
// toolbar clicks to on_goods_toolbar_clicked and is given the search box.
GoodsPage::GoodsPage(MainWindow& main)
    : QWidget(main.page_group(MainPage::Goods)),
      main_(main),
      ui(std::make_unique<Ui::GoodsPage>()) {
  ui->setupUi(this);
  chooser_ = std::make_unique<PictureChooser>(this);
  set_up_back_office_page(this, main.page_group(MainPage::Goods), ui->商品_工具条, kGoodsButtons,
                          [this](int position) { on_goods_toolbar_clicked(position); }, ui->商品_查询编辑框);
  list_add_columns(ui->商品_列表框, state().goods_field_names);
  // The category list's first column has width 0, which hides the category id. 分类 shows the name.
  list_set_columns(ui->商品分类_列表框, {{"", 0}, {"分类", 57}});
  connect(ui->商品_名称编辑框, &QLineEdit::textChanged, this, &GoodsPage::on_goods_name_changed);
  // Both list handlers take list_current_row, which also serves as the row number that
  // on_goods_row_selected and on_goods_category_selected bounds-check.
  connect(ui->商品_列表框, &QTableView::clicked, this, [this] { on_goods_row_selected(list_current_row(goods_list())); });
  connect(ui->商品分类_列表框, &QTableView::clicked, this,
          [this] { on_goods_category_selected(list_current_row(ui->商品分类_列表框)); });
  connect(ui->商品_全部按钮, &QPushButton::clicked, this, &GoodsPage::on_goods_show_all_clicked);
  // Only the user's edits search; the upper-casing and the hint are the program's own writes.
  connect(ui->商品_查询编辑框, &QLineEdit::textEdited, this, &GoodsPage::on_goods_search_changed);
  // editingFinished fires on Enter or when the box loses focus, so the price is normalised before
  // any toolbar action reads it.
  connect(ui->商品_价格编辑框, &QLineEdit::editingFinished, this, &GoodsPage::on_goods_price_entered);
  // activated is emitted only by the user's choice, so refilling the box in load_goods_page does
  // not run a listing.
  connect(ui->商品_升降组合框, &QComboBox::activated, this, &GoodsPage::on_goods_sort_selected);
  connect(ui->商品_类型添加按钮, &QPushButton::clicked, this, [this] { open_settings_window("fl", &main_); });
  connect(ui->商品_单位添加按钮, &QPushButton::clicked, this, [this] { open_settings_window("fl", &main_); });
}

GoodsPage::~GoodsPage() = default;

GoodsPage* GoodsPage::of(MainWindow& main) { return main.findChild<GoodsPage*>(); }

QTableView* GoodsPage::goods_list() const { return ui->商品_列表框; }

// 商品_简写编辑框 is disabled because on_goods_name_changed fills it from the name. The code box is
// disabled and filled by propose_code. When settings_row.无限库存 is "是", the quantity box is locked
// at "0".
void GoodsPage::load_goods_page() {
  ui->商品_简写编辑框->setEnabled(false);
  for (QLineEdit* box : {ui->商品_名称编辑框, ui->商品_价格编辑框, ui->商品_数量编辑框, ui->商品_简写编辑框,
                         ui->商品_供应商编辑框, ui->商品_电话编辑框})
    box->clear();
  // Cleared so that a modify without a fresh row click has no previous quantity to compare
  // against.
  shown_quantity_.clear();
  if (state().settings_row.无限库存 == "是") {
    ui->无限商品标签->setText("无限商品数量已经开启！");
    ui->商品_数量编辑框->setEnabled(false);
    ui->商品_数量编辑框->setText("0");
  } else {
    ui->商品_数量编辑框->setEnabled(true);
    ui->无限商品标签->setText("设置可以开启无限商品数量");
  }
  ui->商品_升降组合框->clear();
  // The item data 1–3 are the values on_goods_sort_selected switches on.
  ui->商品_升降组合框->addItem("升序排序", 1);
  ui->商品_升降组合框->addItem("降序排序", 2);
  ui->商品_升降组合框->addItem("低于库存", 3);
  ui->商品_升降组合框->setCurrentIndex(0);
  show_empty_goods_picture();
  ui->商品_积分编辑框->setText("0");
  ui->商品_编码编辑框->setEnabled(false);
  propose_code();
  refresh_goods_list();
  QTableView* list = goods_list();
  list_set_column_width(list, 6, 40);
  // Columns 12 and 13 hold the state and the code that on_goods_row_selected reads. Width 0 keeps
  // them, and column 14, out of sight.
  for (int column : {12, 13, 14}) list_set_column_width(list, column, 0);
  show_grey_hint(ui->商品_查询编辑框, kSearchHint);
  fill_category_list();
}

// No connection or a failed read shows an empty category list. Column 1 holds the id and column 2
// the name that on_goods_category_selected filters by.
void GoodsPage::fill_category_list() {
  db::Connection* conn = connection();
  std::vector<QStringList> rows;
  if (const auto categories = conn ? read_goods_categories(*conn) : std::nullopt)
    for (const GoodsCategory& category : *categories) rows.push_back({QString::number(category.id), category.name});
  list_set_rows(ui->商品分类_列表框, std::move(rows));
}

// Refilling loses the selections, so the chosen goods id, category id and combo texts are taken
// first and put back afterwards. Row 0 counts as nothing chosen. The goods list reruns shown_, so
// a search, category or sort narrowing stays in effect.
void GoodsPage::refresh_goods_lists() {
  const auto chosen_id = [](QTableView* list) {
    const int row = list_current_row(list);
    return row > 0 ? list_cell(list, row, 1) : QString();
  };
  const QString goods = chosen_id(goods_list()), category = chosen_id(ui->商品分类_列表框);
  const QString type = ui->商品_类型组合框->currentText(), unit = ui->商品_单位组合框->currentText();
  show_count(fill_goods_list(shown_), shown_filtered_);
  fill_category_list();
  load_goods_type_and_unit_lists();
  if (!goods.isEmpty()) list_select_row_holding(goods_list(), 1, goods);
  if (!category.isEmpty()) list_select_row_holding(ui->商品分类_列表框, 1, category);
  // If the kept text is no longer in the refilled box, an editable box still shows it as edit
  // text. Otherwise the box stays on its first entry.
  for (auto [box, text] : {std::pair{ui->商品_类型组合框, type}, std::pair{ui->商品_单位组合框, unit}}) {
    if (const int kept = box->findText(text); kept >= 0) box->setCurrentIndex(kept);
    else if (box->isEditable()) box->setEditText(text);
  }
}

void GoodsPage::load_goods_type_and_unit_lists() {
  // Entries get data 1..n in read order. The first entry is selected, or index -1 when the list is
  // empty.
  const auto fill = [](QComboBox* box, const QString& kind) {
    db::Connection* conn = connection();
    const auto names = conn ? goods::category_values(*conn, kind) : std::nullopt;
    // A failed read keeps the entries the box had.
    if (!names) return;
    box->clear();
    int value = 0;
    for (const QString& name : *names) box->addItem(name, ++value);
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
  };
  fill(ui->商品_类型组合框, "商品类型");
  fill(ui->商品_单位组合框, "商品单位");
}

int GoodsPage::fill_goods_list(const goods::GoodsFilter& filter) {
  // The filter is recorded before reading, so even a failed read leaves shown_ as the listing that
  // was asked for.
  shown_ = filter;
  db::Connection* conn = connection();
  return fill_list(goods_list(), conn ? goods::read_goods_list(*conn, filter, state().goods_field_names) : std::nullopt);
}

// The flag is kept for refresh_goods_lists, so a refresh labels the count the same way.
void GoodsPage::show_count(int count, bool filtered) {
  shown_filtered_ = filtered;
  ui->商品数量标签->setText(goods::goods_count_text(count, filtered));
}

void GoodsPage::refresh_goods_list() { show_count(fill_goods_list(goods::GoodsFilter{}), false); }

// After a CodeTaken outcome this is called again, which gives the user a new serial from the
// program clock.
void GoodsPage::propose_code() { ui->商品_编码编辑框->setText(make_time_serial(program_now())); }

// Returns 0 for no selection, row 0, or an id cell that is not a number. Callers treat 0 as
// nothing chosen.
std::int64_t GoodsPage::selected_goods_id() const {
  const int row = list_current_row(goods_list());
  if (row < 1) return 0;
  bool ok = false;
  const std::int64_t id = list_cell(goods_list(), row, 1).toLongLong(&ok);
  return ok ? id : 0;
}

// The state defaults to "0". 参与单选框 gives "1" and 不参与单选框 gives "-1". The braced list is positional,
// so it must follow the field order of goods::GoodsValues.
goods::GoodsValues GoodsPage::form_values() const {
  QString goods_state = "0";
  if (ui->商品_参与单选框->isChecked()) goods_state = "1";
  if (ui->商品_不参与单选框->isChecked()) goods_state = "-1";
  return {ui->商品_名称编辑框->text(),   ui->商品_价格编辑框->text(),   ui->商品_数量编辑框->text(),
          ui->商品_简写编辑框->text(),   ui->商品_单位组合框->currentText(), ui->商品_供应商编辑框->text(),
          ui->商品_电话编辑框->text(),   ui->商品_类型组合框->currentText(), ui->商品_报警编辑框->text(),
          ui->商品_积分编辑框->text(),   goods_state,                   ui->商品_编码编辑框->text()};
}

// FormField::None leaves focus where it was.
void GoodsPage::focus_field(goods::FormField field) {
  switch (field) {
    case goods::FormField::Name: return ui->商品_名称编辑框->setFocus();
    case goods::FormField::Price: return ui->商品_价格编辑框->setFocus();
    case goods::FormField::Quantity: return ui->商品_数量编辑框->setFocus();
    case goods::FormField::Points: return ui->商品_积分编辑框->setFocus();
    case goods::FormField::None: return;
  }
}

// Leaves 报警编辑框, the code box, the combo boxes and the picture as they are. Callers reset the
// picture themselves.
void GoodsPage::empty_form() {
  for (QLineEdit* box : {ui->商品_名称编辑框, ui->商品_价格编辑框, ui->商品_数量编辑框, ui->商品_简写编辑框,
                         ui->商品_供应商编辑框, ui->商品_电话编辑框, ui->商品_积分编辑框})
    box->clear();
  shown_quantity_.clear();
}

// picture_ stays in step with the picture box, because add and modify store picture_, not what is
// displayed.
void GoodsPage::show_picture_bytes(const QByteArray& bytes) {
  picture_ = bytes;
  show_picture(ui->商品_图片框, bytes);
}

void GoodsPage::show_empty_goods_picture() {
  // Shown, never held: goods added now get no picture.
  picture_.clear();
  show_picture_file(ui->商品_图片框, empty_goods_picture_file());
}

void GoodsPage::on_goods_toolbar_clicked(int position) {
  // The button is marked as selected before its action runs, even when the action then refuses.
  toolbar_select(ui->商品_工具条, position);
  switch (position) {
    case 1: return insert_picture();
    case 2: return add_goods();
    case 3: return modify_goods();
    case 4: return delete_goods();
    default: return;
  }
}

// Cancelling changes nothing, and a read error keeps the previous picture. The bytes are only
// shown here and are stored by the next add or modify.
void GoodsPage::insert_picture() {
  const QString file = chooser_->choose("请选商品图片");
  if (file.isEmpty()) return;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return tell(with_reason("读取图片失败", f.errorString()), MessageError);
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) return tell(with_reason("读取图片失败", f.errorString()), MessageError);
  show_picture_bytes(bytes);
}

void GoodsPage::add_goods() {
  goods::GoodsValues v = form_values();
  // The form is checked together with the picture's size. The price is normalised only after the
  // check has passed.
  if (const auto refusal = goods::check_goods_to_add(v, picture_.size())) {
    tell(refusal->message, MessageError);
    return focus_field(refusal->focus);
  }
  db::Connection* conn = connection();
  if (!conn) return tell(with_reason("添加失败", kNoConnectionReason), MessageError);
  v.price = goods::price_text(v.price);
  const goods::AddOutcome outcome = goods::add_goods(*conn, v, picture_);
  switch (outcome.result) {
    case goods::AddResult::Added: break;
    case goods::AddResult::NameTaken:
      tell("该商品已经存在，如果是增加商品数量修改商品即可！", MessageError);
      return ui->商品_名称编辑框->setFocus();
    case goods::AddResult::CodeTaken:
      tell("该商品编号已经存在，点击是按钮系统会自动分配新编号！", MessageError);
      return propose_code();
    case goods::AddResult::Failed: return tell(with_reason("添加失败", outcome.error), MessageError);
    // On an Unknown outcome the form is kept and the list refreshed, so the user can see whether
    // the goods went in.
    case goods::AddResult::Unknown:
      tell(unknown_outcome_message("添加商品", record_to_check("商品列表", "商品" + v.name), outcome.error), MessageError);
      return refresh_goods_list();
  }
  tell("添加商品成功", MessageInformation);
  refresh_goods_list();
  empty_form();
  // Empty bytes clear picture_, so the next goods added carries no picture.
  show_picture_bytes({});
}

void GoodsPage::modify_goods() {
  const std::int64_t id = selected_goods_id();
  if (id == 0) return tell("请选择要修改编辑的商品", MessageError);
  goods::GoodsValues v = form_values();
  // The stock change is derived from the quantity shown at the row click and the one now in the
  // form. Whether there is one goes to the check, and the change itself goes to
  // goods::modify_goods.
  const std::optional<QString> stock_change = goods::quantity_change(shown_quantity_, v.quantity);
  if (const auto refusal = goods::check_goods_to_modify(v, picture_.size(), stock_change.has_value())) {
    tell(refusal->message, MessageError);
    return focus_field(refusal->focus);
  }
  db::Connection* conn = connection();
  v.price = goods::price_text(v.price);
  // No connection counts as Failed.
  const db::Outcome outcome = conn ? goods::modify_goods(*conn, id, v, stock_change) : db::Outcome::Failed;
  // Refused means the goods row is gone, per the message. The list is refreshed so it disappears.
  if (outcome == db::Outcome::Refused) {
    tell("修改编辑失败：该商品已被删除", MessageError);
    return refresh_goods_list();
  }
  if (outcome == db::Outcome::Failed) return tell(with_reason("修改编辑失败", failure_reason(conn)), MessageError);
  if (outcome == db::Outcome::Unknown) {
    // conn is non-null here, because a null connection always yields Failed above.
    tell(unknown_outcome_message("修改商品", record_to_check("商品列表", "商品" + v.name + "的资料和数量"), conn->last_error()),
         MessageError);
    return refresh_goods_list();
  }
  tell("修改商品成功", MessageInformation);
  refresh_goods_list();
  empty_form();
  show_picture_bytes({});
}

// Deletes at once, without asking for confirmation. Refused and Failed share one message with
// different reasons, and only Refused refreshes the list.
void GoodsPage::delete_goods() {
  const std::int64_t id = selected_goods_id();
  if (id == 0) return tell("请选择要删除的商品", MessageError);
  db::Connection* conn = connection();
  const db::Outcome outcome = conn ? goods::delete_goods(*conn, id) : db::Outcome::Failed;
  if (outcome == db::Outcome::Unknown) {
    tell(unknown_outcome_message("删除商品", record_to_check("商品列表", "该商品是否还在"), conn->last_error()), MessageError);
    return refresh_goods_list();
  }
  if (outcome != db::Outcome::Done) {
    tell(with_reason("抱歉，删除数据失败！", outcome == db::Outcome::Refused ? QString("该商品已被删除") : failure_reason(conn)),
         MessageError);
    if (outcome == db::Outcome::Refused) refresh_goods_list();
    return;
  }
  tell("删除数据成功", MessageInformation);
  refresh_goods_list();
  empty_form();
}

// textChanged also fires when a row click sets the name. on_goods_row_selected then overwrites
// 简写编辑框 with the stored value right after.
void GoodsPage::on_goods_name_changed() { ui->商品_简写编辑框->setText(get_pinyin_initials(ui->商品_名称编辑框->text())); }

// Fills the form from the clicked row's columns 2–13. A state value other than "0", "1" or "-1"
// leaves the radio buttons as they were.
void GoodsPage::on_goods_row_selected(int row) {
  QTableView* list = goods_list();
  if (row < 1 || row > list_row_count(list)) return;
  const auto cell = [&](int column) { return list_cell(list, row, column); };
  ui->商品_名称编辑框->setText(cell(2));
  ui->商品_价格编辑框->setText(cell(3));
  ui->商品_数量编辑框->setText(cell(4));
  // Remembered so modify_goods can tell whether the user changed the quantity.
  shown_quantity_ = cell(4);
  ui->商品_简写编辑框->setText(cell(5));
  ui->商品_单位组合框->setEditText(cell(6));
  ui->商品_供应商编辑框->setText(cell(7));
  ui->商品_电话编辑框->setText(cell(8));
  ui->商品_类型组合框->setEditText(cell(9));
  ui->商品_报警编辑框->setText(cell(10));
  ui->商品_积分编辑框->setText(cell(11));
  ui->商品_编码编辑框->setText(cell(13));
  const QString goods_state = cell(12);
  if (goods_state == "0") ui->商品_正常单选框->setChecked(true);
  if (goods_state == "1") ui->商品_参与单选框->setChecked(true);
  if (goods_state == "-1") ui->商品_不参与单选框->setChecked(true);
  bool ok = false;
  const std::int64_t id = cell(1).toLongLong(&ok);
  db::Connection* conn = connection();
  // The picture is read by the row's id. A failed read, no connection or empty bytes show the
  // empty picture, which also clears picture_.
  const std::optional<QByteArray> picture = ok && conn ? goods::read_goods_picture(*conn, id) : std::nullopt;
  if (picture && !picture->isEmpty()) show_picture_bytes(*picture);
  else show_empty_goods_picture();
}

void GoodsPage::on_goods_category_selected(int row) {
  QTableView* types = ui->商品分类_列表框;
  if (row < 1 || row > list_row_count(types)) return;
  // Filters by the category's name in column 2, not its id, and counts the result as filtered.
  show_count(fill_goods_list({goods::GoodsListing::OfType, list_cell(types, row, 2)}), true);
}

void GoodsPage::on_goods_show_all_clicked() { refresh_goods_list(); }

void GoodsPage::on_goods_search_changed() {
  QLineEdit* box = ui->商品_查询编辑框;
  const int cursor = box->cursorPosition();
  // setText and setCursorPosition do not emit textEdited, so upper-casing does not re-enter this
  // handler, and the cursor stays where the user typed.
  box->setText(box->text().toUpper());
  box->setCursorPosition(cursor);
  // No goods can have such initials: said where the count stands, without a box in the typing.
  if (const QString refusal = search_refusal("拼音简写查询", box->text()); !refusal.isEmpty()) {
    // shown_ is left untouched here, so a later refresh_goods_lists reruns the previous listing,
    // not this refused search.
    list_clear(goods_list());
    return ui->商品数量标签->setText(refusal);
  }
  show_count(fill_goods_list({goods::GoodsListing::Initials, box->text()}), true);
}

void GoodsPage::on_goods_search_entered() {
  clear_grey_hint(ui->商品_查询编辑框);
}

bool GoodsPage::eventFilter(QObject* watched, QEvent* event) {
  // Focus entering the search box removes the grey hint. The event is still passed on, never
  // consumed.
  if (watched == ui->商品_查询编辑框 && event->type() == QEvent::FocusIn) on_goods_search_entered();
  return QWidget::eventFilter(watched, event);
}

void GoodsPage::on_goods_price_entered() { ui->商品_价格编辑框->setText(goods::price_text(ui->商品_价格编辑框->text())); }

// Data 1 and 2 list all goods by stock, ascending and descending, counted as unfiltered. Data 3
// lists low stock, counted as filtered.
void GoodsPage::on_goods_sort_selected() {
  switch (ui->商品_升降组合框->currentData().toInt()) {
    case 1: return show_count(fill_goods_list({goods::GoodsListing::StockAscending}), false);
    case 2: return show_count(fill_goods_list({goods::GoodsListing::StockDescending}), false);
    case 3:
      return show_count(fill_goods_list({goods::GoodsListing::LowStock}), true);
    default: return;
  }
}

void register_goods_page() {
  // The three callbacks are creation, which also loads the type and unit lists, then showing and
  // refreshing. The show and refresh callbacks do nothing when the window has no goods page.
  register_main_page(MainPage::Goods, {[](MainWindow& main) { (new GoodsPage(main))->load_goods_type_and_unit_lists(); },
                                  [](MainWindow& main) {
                                    if (GoodsPage* page = GoodsPage::of(main)) page->load_goods_page();
                                  },
                                  [](MainWindow& main) {
                                    if (GoodsPage* page = GoodsPage::of(main)) page->refresh_goods_lists();
                                  }});
  // Lets the main window reload the type and unit lists. It does nothing before the page exists.
  main_window_hooks().load_goods_lists = [](MainWindow& main) {
    if (GoodsPage* page = GoodsPage::of(main)) page->load_goods_type_and_unit_lists();
  };
}
