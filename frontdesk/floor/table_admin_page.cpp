/*
 * Lists the tables of one area as icons and adds, modifies or deletes tables through the page's
 * toolbar. Area buttons and the area combo box are filled together from read_area_names, each area
 * tagged with its position from 1. Clicking an area stores its name in
 * front_desk_state().admin_area and reads that area's tables again. Clicking a table copies its
 * name into the edit box and its 编号 into admin_table_id. The toolbar handler runs the store call
 * of the clicked button and turns each TableAdminResult into a message, reading the list again
 * after a done change and after an InUse or Unknown outcome.
 */
#include "frontdesk/floor/table_admin_page.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>

#include "core/kit/caption_row.h"
#include "core/kit/toolbar.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/shell/message_window.h"
#include "core/shell/shell_state.h"
#include "core/state/program_state.h"
#include "core/state/unknown_outcome.h"
#include "frontdesk/floor/table_icon_list.h"
#include "frontdesk/stores/change_table.h"
#include "frontdesk/stores/front_desk_state.h"
#include "frontdesk/stores/table_admin.h"
#include "helpers.h"
#include "ui_TableAdminPage.h"
#include "core/state/failure_text.h"

namespace {

// Buttons in the order of their toolbar positions: 1 adds, 2 modifies, 3 deletes, the numbering
// the switch in on_table_admin_toolbar_clicked uses.
const ToolbarButton kTableButtons[] = {
    {"添加桌号", 85, "skin/anniu_skin/tianjia.png"},
    {"修改编辑", 85, "skin/anniu_skin/xiugai.png"},
    {"删除桌号", 85, "skin/anniu_skin/shanchu.png"},
};

// Null when the program has no connection; every caller here checks it before use.
db::Connection* connection() { return state().db_connection.get(); }
void error_message(const QString& text) { show_message(text, MessageError, state().skin_picture); }

}  // namespace

// The group must already have a layout; the page becomes the group's child and is added to that
// layout.
TableAdminPage* TableAdminPage::create_in(MainWindow& window) {
  QGroupBox* group = window.page_group(MainPage::Tables);
  auto* page = new TableAdminPage(group);
  group->layout()->addWidget(page);
  return page;
}

// Searches the window's descendants, so it gives null until create_in has run.
TableAdminPage* TableAdminPage::of(MainWindow& window) { return window.findChild<TableAdminPage*>(); }

TableAdminPage::TableAdminPage(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TableAdminPage>()) {
  ui->setupUi(this);
  align_caption_words(ui->标签EX22, {ui->桌号_区域组合框, ui->桌号_桌号编辑框});
  // The icon picture is loaded once here and shared by every item of the list.
  PictureGroup& pictures = *shell_state().main_image_list;
  picture_ = load_table_icon_picture(pictures);
  add_toolbar_buttons(ui->桌号_工具条, kTableButtons, false);
  // toolbar_position turns the triggered action into its position from 1, matching kTableButtons.
  connect(ui->桌号_工具条, &QToolBar::actionTriggered, this,
          [this](QAction* a) { on_table_admin_toolbar_clicked(toolbar_position(ui->桌号_工具条, a)); });
  connect(ui->桌号_分区, &QToolBar::actionTriggered, this,
          [this](QAction* a) { on_table_admin_area_clicked(toolbar_position(ui->桌号_分区, a)); });
  // QListWidget rows count from 0, so 1 is added here and taken off again in the handler.
  connect(ui->桌号_列表框, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { on_table_admin_table_clicked(ui->桌号_列表框->row(item) + 1); });
  // Only the areas load at construction; the table list is filled by the registry's show and
  // refresh hooks.
  load_admin_areas();
}

TableAdminPage::~TableAdminPage() = default;

void TableAdminPage::load_admin_areas() {
  std::optional<QStringList> areas;
  // Without a connection areas stays nullopt, like a failed read, and the buttons drawn before
  // stay.
  if (db::Connection* conn = connection()) areas = read_area_names(*conn);
  if (areas) show_areas(*areas);
}

void TableAdminPage::show_areas(const QStringList& areas) {
  // Buttons and combo items are emptied first, so loading again does not repeat areas.
  toolbar_clear(ui->桌号_分区);
  ui->桌号_区域组合框->clear();
  for (int i = 1; i <= areas.size(); ++i) {
    // Each button and combo item carries its position; areas {A, B} give A the value 1 and B the
    // value 2.
    toolbar_add_button(ui->桌号_分区, areas[i - 1], QString(), true)->setData(i);
    ui->桌号_区域组合框->addItem(areas[i - 1], i);
  }
  // An empty list leaves admin_area as it was.
  if (!areas.isEmpty()) front_desk_state().admin_area = areas.front();
}

void TableAdminPage::fill_table_admin_list() {
  std::optional<std::vector<TableIcon>> tables;
  if (db::Connection* conn = connection()) tables = read_area_table_icons(*conn, front_desk_state().admin_area);
  // A failed read keeps the tables shown before.
  if (!tables) return;
  fill_table_icons(ui->桌号_列表框, picture_, *tables);
}

void TableAdminPage::on_table_admin_area_clicked(int position) {
  // A position outside the buttons yields null and nothing changes.
  QAction* button = toolbar_button(ui->桌号_分区, position);
  if (!button) return;
  toolbar_select(ui->桌号_分区, position);
  FrontDeskState& fd = front_desk_state();
  fd.admin_area = button->text();
  // The combo box follows the clicked area, so a new table goes there unless the user picks
  // another.
  ui->桌号_区域组合框->setCurrentText(fd.admin_area);
  fill_table_admin_list();
}

void TableAdminPage::on_table_admin_table_clicked(int position) {
  QListWidgetItem* item = ui->桌号_列表框->item(position - 1);
  if (!item) return;
  FrontDeskState& fd = front_desk_state();
  ui->桌号_桌号编辑框->setText(item->text());
  ui->桌号_区域组合框->setCurrentText(fd.admin_area);
  // The Qt::UserRole value stored by fill_table_icons; modify and delete act on this 编号.
  fd.admin_table_id = item->data(Qt::UserRole).toString();
}

// Runs only after a done change: the message, a fresh list and an empty name box.
void TableAdminPage::after_change(const QString& message) {
  show_message(message, MessageInformation, state().skin_picture);
  fill_table_admin_list();
  ui->桌号_桌号编辑框->clear();
}

void TableAdminPage::on_table_admin_toolbar_clicked(int position) {
  FrontDeskState& fd = front_desk_state();
  // Name and area come from the edit box and combo box at click time, so the user's edits reach
  // add and modify.
  const QString name = ui->桌号_桌号编辑框->text();
  const QString area = ui->桌号_区域组合框->currentText();
  db::Connection* conn = connection();
  QString error;
  // Name refusals put the focus back in the name box for retyping.
  const auto name_refused = [this](const QString& message) {
    error_message(message);
    ui->桌号_桌号编辑框->setFocus();
  };
  // Without a connection add and modify still tell an empty name apart; every other case stays
  // Failed, delete included.
  TableAdminResult result = TableAdminResult::Failed;
  switch (position) {
    case 1:
      if (conn) result = add_table(*conn, name, area, &error);
      else if (name.isEmpty()) result = TableAdminResult::EmptyName;
      break;
    case 2:
      if (conn) result = modify_table(*conn, fd.admin_table_id, name, area, &error);
      else if (name.isEmpty()) result = TableAdminResult::EmptyName;
      break;
    case 3:
      if (conn) result = delete_table(*conn, fd.admin_table_id, &error);
      break;
    default:
      // Any other position does nothing and shows nothing.
      return;
  }
  switch (result) {
    case TableAdminResult::EmptyName: return name_refused("请正确填写桌号，请重新输入桌名！");
    case TableAdminResult::Duplicate: return name_refused("该卡桌名已存在，请重新输入桌名！");
    case TableAdminResult::Unstorable: return name_refused(table_text_refusal(name, area));
    // The table cannot be deleted while it is in use; the list is read again to show it as it is
    // now.
    case TableAdminResult::InUse:
      error_message(kTableInUseNotDeleted);
      return fill_table_admin_list();
    case TableAdminResult::NoTable:
    case TableAdminResult::Failed:
      // The title follows the button; the reason is the NoTable text, the server's error when
      // there was a connection, or kNoConnectionReason.
      error_message(with_reason(position == 1 ? "添加失败" : position == 2 ? "修改失败" : "抱歉，删除数据失败！",
                                result == TableAdminResult::NoTable ? QString("没有选中桌台，或该桌台已被删除")
                                : conn                              ? error
                                                                    : kNoConnectionReason));
      return;
    // The message names what to check in 桌号列表: for a delete whether the table is still there,
    // otherwise the table name. The list is read again because the change may have happened.
    case TableAdminResult::Unknown:
      error_message(unknown_outcome_message(position == 1 ? "添加桌台" : position == 2 ? "修改桌台" : "删除桌台",
                                            record_to_check("桌号列表", position == 3 ? "该桌台是否还在" : "桌号" + name),
                                            error));
      return fill_table_admin_list();
    case TableAdminResult::Done: break;
  }
  if (position == 3) fd.admin_table_id.clear();  // the row is gone: nothing may act on it again
  after_change(position == 1 ? "添加成功" : position == 2 ? "修改成功" : "删除数据成功");
}

void register_table_admin_page() {
  // Showing the page and refreshing it after another window's change both read the tables again.
  const auto fill = [](MainWindow& w) {
    // Does nothing when the page was never created for this window.
    if (TableAdminPage* page = TableAdminPage::of(w)) page->fill_table_admin_list();
  };
  // The create hook keeps no pointer; the other hooks find the page again through of().
  register_main_page(MainPage::Tables, {[](MainWindow& w) { TableAdminPage::create_in(w); }, fill, fill});
}
