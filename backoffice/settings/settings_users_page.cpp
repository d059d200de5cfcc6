// Page 7 of the settings window: accounts and their permissions.
#include "backoffice/settings/settings_users_page.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>

#include "backoffice/stores/back_office_state.h"
#include "backoffice/stores/user_accounts.h"
#include "core/kit/list_view.h"
#include "core/shell/message_window.h"
#include "core/state/program_state.h"
#include "core/state/unknown_outcome.h"
#include "frontdesk/stores/table_store.h"
#include "helpers.h"
#include "ui_SettingsAccountsPage.h"
#include "core/state/failure_text.h"

namespace {

// Every message on this page goes through here, with the program state's skin picture.
void tell(const QString& text, int type) { show_message(text, type, state().skin_picture); }

constexpr const char* kExtraArea = "extra_area";

}  // namespace

SettingsAccountsPage::SettingsAccountsPage(QWidget* parent)
    : SettingsPage(parent), ui(std::make_unique<Ui::SettingsAccountsPage>()) {
  ui->setupUi(this);
  add_list_page_buttons(ui->设置_权限工具条, "skin/anniu_skin/tianjiahuiyuan.png", false);
  // The widths of 0 leave the password, permissions and seat columns in the list without showing
  // them. on_settings_user_selected reads the columns by position, 1 to 6.
  list_set_columns(ui->设置_权限超级列表, std::vector<std::pair<QString, int>>{
                                               {"id", 30}, {"用户名", 60}, {"密码", 0}, {"类型", 80}, {"权限", 0}, {"座位权限", 0}});
  ui->设置_类型组合框->clear();
  ui->设置_类型组合框->addItem("超级管理员", 1);
  ui->设置_类型组合框->addItem("操作员", 2);
  // Index 1 is 操作员, so a new account starts as an operator.
  ui->设置_类型组合框->setCurrentIndex(1);
  load_settings_area_combo();
  connect(ui->设置_权限超级列表, &QTableView::clicked, this, &SettingsAccountsPage::on_settings_user_selected);
  // The row is passed counting from 1; on_settings_permission_selected subtracts one again.
  connect(ui->设置_权限列表框, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { on_settings_permission_selected(ui->设置_权限列表框->row(item) + 1); });
  // The action data chooses the job: 1 adds, 2 modifies, 3 deletes. Any other value does nothing.
  connect(ui->设置_权限工具条, &QToolBar::actionTriggered, this,
          [this](QAction* a) { on_settings_user_toolbar_clicked(a->data().toInt()); });
}

SettingsAccountsPage::~SettingsAccountsPage() = default;

// Each showing rebuilds the permission items unchecked, so the checks of the account picked last
// are cleared.
void SettingsAccountsPage::load() {
  fill_permission_items();
  fill_user_list();
}

void SettingsAccountsPage::fill_permission_items() {
  QListWidget* items = ui->设置_权限列表框;
  items->clear();
  PictureGroup& pictures = pictures_;
  int n = 0;
  for (const QString& caption : permission_captions()) {
    const int picture = pictures.add_file(get_current_directory() + "/skin/anniu_skin/shezhi.png");
    auto* item = new QListWidgetItem(QIcon(pictures.at(picture)), caption, items);
    // UserRole holds the item's position from 1. checked_permissions reads the check states in
    // this same row order.
    item->setData(Qt::UserRole, ++n);
    // The check mark changes only through the item click, never by itself as well.
    item->setFlags(Qt::ItemIsEnabled);
    item->setCheckState(Qt::Unchecked);
  }
  items->update();
}

void SettingsAccountsPage::fill_user_list() {
  db::Connection* c = state().db_connection.get();
  // Without a connection, fill_list gets nullopt, the same as for a failed read.
  fill_list(ui->设置_权限超级列表, c ? read_user_account_list(*c) : std::nullopt);
}

void SettingsAccountsPage::load_settings_area_combo() {
  QComboBox* areas = ui->设置_区组合框;
  // No connection or a failed read leaves the combo empty.
  const auto rows = state().db_connection ? read_table_areas(*state().db_connection) : std::nullopt;
  areas->clear();
  if (!rows) return;
  int n = 0;
  for (const QString& area : *rows) areas->addItem(area, ++n);
  areas->setCurrentIndex(0);
}

// Shows the account's area; one that is not among the floor areas is shown all the same, so a
// modify keeps it instead of writing another area.
void SettingsAccountsPage::show_area(const QString& area) {
  QComboBox* areas = ui->设置_区组合框;
  // Entries added by an earlier call carry true under UserRole + 1 and are dropped first. The loop
  // runs backwards so a removal does not shift the indexes still to visit.
  for (int i = areas->count() - 1; i >= 0; --i)
    if (areas->itemData(i, Qt::UserRole + 1).toBool()) areas->removeItem(i);
  int found = areas->findText(area, Qt::MatchExactly);
  if (found < 0) {
    areas->addItem(area);
    found = areas->count() - 1;
    // The mark lets the next call remove this entry, so at most one area outside the floor areas
    // stays in the combo.
    areas->setItemData(found, true, Qt::UserRole + 1);
  }
  areas->setCurrentIndex(found);
}

void SettingsAccountsPage::on_settings_user_selected() {
  QTableView* list = ui->设置_权限超级列表;
  const int row = list_current_row(list);
  // Rows count from 1 here; 0 or less means no row is chosen.
  if (row <= 0) return;
  ui->设置_用户名编辑框->setText(list_cell(list, row, 2));
  ui->设置_密码编辑框->setText(list_cell(list, row, 3));
  show_area(list_cell(list, row, 6));
  // Any type text other than 超级管理员 shows as 操作员.
  ui->设置_类型组合框->setCurrentText(list_cell(list, row, 4) == "超级管理员" ? "超级管理员" : "操作员");
  const QList<bool> flags = permission_flags(list_cell(list, row, 5));
  for (int n = 0; n < ui->设置_权限列表框->count(); ++n)
    ui->设置_权限列表框->item(n)->setCheckState(n < flags.size() && flags[n] ? Qt::Checked : Qt::Unchecked);
  ui->设置_权限列表框->update();
}

void SettingsAccountsPage::on_settings_permission_selected(int item) {
  // item counts from 1. Zero, or a number past the list, gives null, and nothing changes.
  QListWidgetItem* it = ui->设置_权限列表框->item(item - 1);
  if (!it) return;
  it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

QList<bool> SettingsAccountsPage::checked_permissions() const {
  QList<bool> granted;
  for (int n = 0; n < ui->设置_权限列表框->count(); ++n)
    granted << (ui->设置_权限列表框->item(n)->checkState() == Qt::Checked);
  return granted;
}

void SettingsAccountsPage::on_settings_user_toolbar_clicked(int button) {
  db::Connection* c = state().db_connection.get();
  QTableView* list = ui->设置_权限超级列表;
  const int row = list_current_row(list);
  // id is 0 when no row is selected. Modify and delete refuse that before any database call.
  const std::int64_t id = row > 0 ? list_cell(list, row, 1).toLongLong() : 0;
  // Built from the boxes as they stand. The area is the combo's current text, so an area added by
  // show_area is written back unchanged.
  const UserAccount account{ui->设置_用户名编辑框->text(), ui->设置_密码编辑框->text(),
                            permission_text(checked_permissions()), ui->设置_类型组合框->currentText(),
                            ui->设置_区组合框->currentText()};
  const QString lock_out = "至少要保留一个有“系统设置”权限的帐号！";
  const QString account_gone = "该帐号已被其他收银台删除";
  // A write whose outcome is unknown: the list is read again for the check the message asks for.
  const auto unknown = [&](const QString& action, const QString& what) {
    // Unknown comes only from a store call, and those run only with a connection, so c is set
    // here.
    tell(unknown_outcome_message(action, record_to_check("用户列表", what), c->last_error()), MessageError);
    fill_user_list();
  };
  // Without a connection, done stays Failed, and each switch reaches its default branch.
  AccountChange done = AccountChange::Failed;
  if (button == 1) {
    if (c) done = add_user_account(*c, account);
    switch (done) {
      case AccountChange::EmptyName: return tell("请输帐号", MessageError);
      case AccountChange::NameTaken: return tell("该用户已存在，请重新输入！", MessageError);
      case AccountChange::Unstorable: return tell(account_text_refusal(account), MessageError);
      case AccountChange::Done:
        tell("添加成功！", MessageInformation);
        return fill_user_list();
      case AccountChange::Unknown: return unknown("添加帐号", "帐号" + account.name);
      default: return tell(with_reason("添加失败！", failure_reason(c)), MessageError);
    }
  }
  if (button == 2) {
    if (id <= 0) return tell("请选择要修改的会员，稍后再试！", MessageError);
    if (c) done = modify_user_account(*c, id, account);
    switch (done) {
      case AccountChange::EmptyName: return tell("请输帐号", MessageError);
      case AccountChange::NameTaken: return tell("该用户已存在，请重新输入！", MessageError);
      case AccountChange::Unstorable: return tell(account_text_refusal(account), MessageError);
      case AccountChange::LockOut: return tell(lock_out, MessageError);
      case AccountChange::Done:
        tell("修改成功！", MessageInformation);
        return fill_user_list();
      case AccountChange::Unknown: return unknown("修改帐号", "帐号" + account.name);
      default: return tell(with_reason("修改失败！", failure_reason(c, account_gone)), MessageError);
    }
  }
  if (button == 3) {
    if (id <= 0) return tell("请选择要删除的会员，稍后再试！", MessageError);
    if (c) done = delete_user_account(*c, id);
    switch (done) {
      case AccountChange::LockOut: return tell(lock_out, MessageError);
      case AccountChange::Done:
        tell("删除完成！", MessageInformation);
        return fill_user_list();
      // A delete whose outcome is unknown asks the user to check whether the account is still in
      // the list.
      case AccountChange::Unknown: return unknown("删除帐号", "该帐号是否还在");
      default: return tell(with_reason("删除失败！", failure_reason(c, account_gone)), MessageError);
    }
  }
}
