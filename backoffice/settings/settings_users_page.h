#pragma once
#include <QList>
#include <QString>

#include <memory>

#include "backoffice/settings/settings_page.h"
#include "core/kit/picture_group.h"

namespace Ui {
class SettingsAccountsPage;
}

// 用户权限: the accounts, their permissions and their floor area, written at once.
class SettingsAccountsPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit SettingsAccountsPage(QWidget* parent = nullptr);
  ~SettingsAccountsPage() override;

  // The permission items unmarked and the accounts read afresh.
  void load() override;
  void fill_permission_items();
  void fill_user_list();
  void load_settings_area_combo();
  void on_settings_user_selected();
  void on_settings_permission_selected(int item);
  void on_settings_user_toolbar_clicked(int button);
  Ui::SettingsAccountsPage* form() const { return ui.get(); }

 private:
  QList<bool> checked_permissions() const;
  void show_area(const QString& area);
  std::unique_ptr<Ui::SettingsAccountsPage> ui;
  PictureGroup pictures_;
};
