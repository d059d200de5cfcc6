/*
 * Runs the change-table dialog: on creation it applies the skin, loads the table icon, fills the
 * area toolbar and lists the free tables of the current area. Choosing an area stores it in
 * front_desk_state().floor_area and refills the list. A double-click sends a move_table request
 * for the chosen table, and each outcome is shown as a message. Only a committed move sets moved_
 * and closes the dialog with Accepted, which open_change_table_window passes to its caller.
 */
#include "frontdesk/floor/change_table_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QListWidget>
#include <QToolBar>

#include "core/kit/enter_key.h"
#include "core/kit/modal.h"
#include "core/kit/skin_picture.h"
#include "core/kit/toolbar.h"
#include "core/shell/message_window.h"
#include "core/state/program_state.h"
#include "core/state/unknown_outcome.h"
#include "frontdesk/floor/table_icon_list.h"
#include "frontdesk/order_window/help_hint.h"
#include "frontdesk/stores/front_desk_state.h"
#include "helpers.h"
#include "ui_ChangeTableWindow.h"
#include "core/state/failure_text.h"

namespace {

db::Connection* connection() { return state().db_connection.get(); }

}  // namespace

ChangeTableWindow::ChangeTableWindow(const TablePanel& from, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ChangeTableWindow>()), from_(from) {
  ui->setupUi(this);
  keep_enter_off_buttons(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  connect(ui->工具条_分类, &QToolBar::actionTriggered, this,
          [this](QAction* a) { on_change_table_area_clicked(toolbar_position(ui->工具条_分类, a)); });
  connect(ui->换台列表框, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { on_change_table_double_clicked(ui->换台列表框->row(item) + 1); });
  on_change_table_created();
}

ChangeTableWindow::~ChangeTableWindow() = default;

void ChangeTableWindow::on_change_table_created() {
  apply_chosen_skin(ui->窗口EX1);
  // Emptied first, so pictures_ holds only what this load adds.
  pictures_.clear();
  picture_ = load_table_icon_picture(pictures_);
  load_change_table_areas();
  fill_free_tables();
  show_help_hint(this, "双击图标可以换台", QPoint(150, 200));
}

void ChangeTableWindow::load_change_table_areas() {
  const ProgramState& s = state();
  std::optional<QStringList> areas;
  if (db::Connection* conn = connection()) areas = read_area_names(*conn);
  toolbar_clear(ui->工具条_分类);
  // A failed read, or no connection, leaves the toolbar empty and floor_area unchanged.
  if (!areas) return;
  for (const QString& area : *areas) toolbar_add_button(ui->工具条_分类, area, QString(), true);
  if (!areas->isEmpty()) front_desk_state().floor_area = areas->front();
  // Buttons of areas closed to this role and user area stay on the toolbar but are disabled.
  for (int position : closed_area_buttons(s.current_user_role, s.current_user_area))
    if (QAction* button = toolbar_button(ui->工具条_分类, position)) button->setEnabled(false);
}

void ChangeTableWindow::on_change_table_area_clicked(int position) {
  QAction* button = toolbar_button(ui->工具条_分类, position);
  if (!button) return;
  front_desk_state().floor_area = button->text();
  toolbar_select(ui->工具条_分类, position);
  fill_free_tables();
}

void ChangeTableWindow::fill_free_tables() {
  const ProgramState& s = state();
  // The area actually listed comes from change_table_area, given the role, the chosen area and the
  // user's own area.
  const QString area = change_table_area(s.current_user_role, front_desk_state().floor_area, s.current_user_area);
  std::optional<std::vector<TableIcon>> tables;
  if (db::Connection* conn = connection()) tables = read_free_tables(*conn, area);
  // A failed read keeps the tables shown before.
  if (!tables) return;
  fill_table_icons(ui->换台列表框, picture_, *tables);
}

void ChangeTableWindow::on_change_table_double_clicked(int position) {
  // After a committed move a further double-click does nothing, so the party cannot be moved
  // twice.
  if (moved_) return;
  QListWidgetItem* item = ui->换台列表框->item(position - 1);
  if (!item) return;
  // The target's key and name come from the item's UserRole data and text, as fill_table_icons set
  // them.
  MoveTableRequest request{from_, item->data(Qt::UserRole).toString(), item->text()};
  QString error;
  // Without a connection the move counts as Failed, and the message below then gives
  // kNoConnectionReason in place of an error text.
  const db::Outcome outcome = connection() ? move_table(*connection(), request, &error) : db::Outcome::Failed;
  // Unknown means the answer to the commit was lost: the cashier is sent to check both tables
  // instead of retrying, and the dialog stays open with a fresh list.
  if (outcome == db::Outcome::Unknown) {
    show_message(unknown_outcome_message("换台", "餐台页面查看" + from_.name + "和" + request.to_name + "，", error),
                 MessageError, state().skin_picture);
    fill_free_tables();
    return;
  }
  if (outcome != db::Outcome::Done) {
    show_message(with_reason("换台失败请重试", connection() ? error : kNoConnectionReason), MessageError,
                 state().skin_picture);
    // The table may have been taken meanwhile: show what is free now.
    fill_free_tables();
    return;
  }
  // Set before done so that moved() reports true once open_modal returns.
  moved_ = true;
  show_message("换台成功", MessageInformation, state().skin_picture);
  done(QDialog::Accepted);
}

void ChangeTableWindow::on_change_table_closing() { pictures_.clear(); }

void ChangeTableWindow::closeEvent(QCloseEvent* event) {
  on_change_table_closing();
  QDialog::closeEvent(event);
}

bool open_change_table_window(const TablePanel& from, QWidget* order_window) {
  // The window lives on this stack frame; open_modal returns when it closes, and only then is
  // moved() read.
  ChangeTableWindow window(from, order_window);
  open_modal(window);
  return window.moved();
}

bool change_table_over(QWidget* order_window) {
  const FrontDeskState& fd = front_desk_state();
  // The floor's panel snapshot supplies the name and state; its id is then replaced with
  // selected_table_id, the table the floor has selected.
  TablePanel from = fd.floor_panel;
  from.id = fd.selected_table_id;
  return open_change_table_window(from, order_window);
}
