/*
 * Runs the data-maintenance page: backing up the shop database, restoring a listed backup,
 * initialising the database and purging one table's rows between two dates. Backup and restore go
 * through run_with_progress with a MaintenanceTask and report in a callback that refills the
 * backup list. Initialisation and purge run at once on the shared connection. Each destructive
 * step asks confirmed_destruction first; the purge counts its rows before asking so the question
 * can give that count.
 */
#include "backoffice/settings/settings_maintenance_page.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "backoffice/maintenance_progress.h"
#include "backoffice/stores/database_backup.h"
#include "backoffice/stores/database_purge.h"
#include "core/kit/modal.h"
#include "core/shell/message_window.h"
#include "core/shell/settings_window_hooks.h"
#include "core/state/program_state.h"
#include "core/state/refresh_counter.h"
#include "helpers.h"
#include "ui_SettingsMaintenancePage.h"
#include "core/state/failure_text.h"

namespace {

// ok picks an information message, otherwise an error message.
void tell(const QString& text, bool ok) { show_message(text, ok ? MessageInformation : MessageError, state().skin_picture); }

}  // namespace

// restored_ may be empty; it is checked before each call.
SettingsMaintenancePage::SettingsMaintenancePage(std::function<void()> restored, QWidget* parent)
    : SettingsPage(parent), ui(std::make_unique<Ui::SettingsMaintenancePage>()), restored_(std::move(restored)) {
  ui->setupUi(this);
  connect(ui->备份_数据库按钮, &QPushButton::clicked, this, &SettingsMaintenancePage::on_backup_clicked);
  connect(ui->数据_历史备份列表框, &QListWidget::itemClicked, this, &SettingsMaintenancePage::on_backup_item_clicked);
  connect(ui->设置_初始数据库按钮, &QPushButton::clicked, this, &SettingsMaintenancePage::on_init_database_clicked);
  connect(ui->设置_删除按钮, &QPushButton::clicked, this, &SettingsMaintenancePage::on_delete_clicked);
}

SettingsMaintenancePage::~SettingsMaintenancePage() = default;

void SettingsMaintenancePage::load() {
  QComboBox* tables = ui->设置_数据库表名组合框;
  tables->clear();
  const QStringList& names = purgeable_tables();
  // Each table keeps its 1-based position as item data, e.g. the first name gets 1.
  for (int i = 0; i < names.size(); ++i) tables->addItem(names[i], i + 1);
  tables->setCurrentIndex(0);
  fill_backup_list();
}

void SettingsMaintenancePage::fill_backup_list() {
  QListWidget* list = ui->数据_历史备份列表框;
  list->clear();
  const QIcon icon(get_current_directory() + "/skin/xingbie_skin/zip.gif");
  // Each item keeps the backup's full path under Qt::UserRole, while its text is only the caption;
  // the restore reads the path from there.
  for (const QString& path : list_backups(backup_folder())) {
    auto* item = new QListWidgetItem(icon, backup_caption(path), list);
    item->setData(Qt::UserRole, path);
  }
}

// The dump runs while the window goes on; its progress window reports and can cancel it.
void SettingsMaintenancePage::on_backup_clicked() {
  // The list is refilled whether or not the dump succeeded, and the result's message is shown with
  // its ok flag.
  run_with_progress(window(), MaintenanceTask::backup(shop_database_params(), backup_folder()),
                    [this](const MaintenanceResult& r) {
                      fill_backup_list();
                      tell(r.message, r.ok);
                    });
}

void SettingsMaintenancePage::on_backup_item_clicked(QListWidgetItem* item) {
  const QString caption = item->text();
  const QString file = item->data(Qt::UserRole).toString();
  // Declining the question stops before any task is made; the caption is shown in the question so
  // the user sees which backup will be restored.
  if (!confirmed_destruction(window(), "你确实要还原数据库吗？还原后将无法恢复其信息！您现在要还原的日期是：【" + caption +
                             "】\r\n\r\n【建议先备份】,请谨慎操作！！"))
    return;
  run_with_progress(window(), MaintenanceTask::restore(shop_database_params(), file, backup_folder()),
                    [this](const MaintenanceResult& r) {
                      fill_backup_list();  // the safety copy is listed too
                      if (r.ok) {
                        // The window shows the restored row, so closing it does not write the old one back.
                        apply_saved_settings();
                        // This runs only after a successful restore, after the saved settings are
                        // applied.
                        if (restored_) restored_();
                        // The refresh counter is bumped only on success, after the callback.
                        bump_refresh_counter();
                      }
                      tell(r.message, r.ok);
                    });
}

void SettingsMaintenancePage::on_init_database_clicked() {
  if (!confirmed_destruction(window(), "你确实要初始化数据库吗？会员、商品、账单、交班、日记账等数据将全部清空，且无法恢复！"
                         "\r\n\r\n【建议先备份】,请谨慎操作！！"))
    return;
  db::Connection* conn = state().db_connection.get();
  // Without a connection nothing is cleared and a connection error is shown.
  if (!conn) return tell("数据库连接失败！", false);
  const PurgeResult r = initialise_database(*conn);
  // Only db::Outcome::Done counts as success; any other outcome shows the message as an error.
  tell(r.message, r.outcome == db::Outcome::Done);
}

void SettingsMaintenancePage::on_delete_clicked() {
  const PurgeRequest request =
      check_purge_request(ui->设置_数据库表名组合框->currentText(), ui->设置_开始日期->text(), ui->设置_结束日期->text());
  // A request that fails its table or date checks is refused before any database work.
  if (!request.valid()) return tell(request.message, false);
  db::Connection* conn = state().db_connection.get();
  if (!conn) return tell(with_reason(kPurgeFailedMessage, kNoConnectionReason), false);
  const auto rows = count_rows_to_purge(*conn, request);
  // A failed count yields no value, and the failure reason is read from the connection.
  if (!rows) return tell(with_reason(kPurgeFailedMessage, failure_reason(conn)), false);
  // The question includes the counted rows; declining leaves the table untouched.
  if (!confirmed_destruction(window(), purge_question(request, *rows))) return;
  const PurgeResult r = purge_rows_between(*conn, request);
  tell(r.message, r.outcome == db::Outcome::Done);
}
