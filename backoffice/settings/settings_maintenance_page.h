#pragma once
#include <functional>
#include <memory>

#include "backoffice/settings/settings_page.h"

class QListWidgetItem;
namespace Ui {
class SettingsMaintenancePage;
}

// 数据维护: backups, restore, initialisation and the purge by date.
class SettingsMaintenancePage : public SettingsPage {
  Q_OBJECT
 public:
  // `restored` runs after a restore that succeeded (the window then shows the restored row).
  explicit SettingsMaintenancePage(std::function<void()> restored, QWidget* parent = nullptr);
  ~SettingsMaintenancePage() override;

  // The tables to purge and the backups on disk.
  void load() override;
  Ui::SettingsMaintenancePage* form() const { return ui.get(); }

 private:
  void fill_backup_list();
  void on_backup_clicked();
  void on_backup_item_clicked(QListWidgetItem* item);
  void on_init_database_clicked();
  void on_delete_clicked();
  std::unique_ptr<Ui::SettingsMaintenancePage> ui;
  std::function<void()> restored_;
};
