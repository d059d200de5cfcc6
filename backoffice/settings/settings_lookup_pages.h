#pragma once
#include <memory>

#include "backoffice/settings/settings_page.h"

namespace Ui {
class SettingsCategoriesPage;
class SettingsHotpotPage;
}

// The two pages of the settings window that edit a lookup table at once, row by row, with the
// same add / modify / delete toolbar.

// 分类管理: the values of each category class (goods types, units, member types, ...).
class SettingsCategoriesPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit SettingsCategoriesPage(QWidget* parent = nullptr);
  ~SettingsCategoriesPage() override;

  // The first class's values.
  void load() override;
  void load_class_toolbar();
  void load_class_categories(int class_button);
  void on_settings_category_selected();
  void on_settings_category_toolbar_clicked(int button);
  Ui::SettingsCategoriesPage* form() const { return ui.get(); }

 private:
  std::unique_ptr<Ui::SettingsCategoriesPage> ui;
};

// 锅底管理: the hot-pot bases and their prices.
class SettingsHotpotPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit SettingsHotpotPage(QWidget* parent = nullptr);
  ~SettingsHotpotPage() override;

  void load() override { fill_hotpot_list(); }
  void fill_hotpot_list();
  void on_settings_potbase_selected();
  void on_settings_potbase_toolbar_clicked(int button);
  Ui::SettingsHotpotPage* form() const { return ui.get(); }

 private:
  std::unique_ptr<Ui::SettingsHotpotPage> ui;
};
