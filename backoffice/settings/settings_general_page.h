#pragma once
#include <memory>

#include "backoffice/settings/settings_page.h"
#include "backoffice/stores/settings_values.h"

namespace Ui {
class SettingsGeneralPage;
}

// 基本设置: the shop, the money boxes, the switches and the band prices of the settings row.
class SettingsGeneralPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit SettingsGeneralPage(QWidget* parent = nullptr);
  ~SettingsGeneralPage() override;

  void show_values(const GeneralSettings& values);
  GeneralSettings values() const;
  // 循环价格 opens the noon and evening boxes.
  void on_period_price_toggled();
  // The one-base-per-table switch, refused while a table is open.
  void on_potbase_mode_toggled();
  Ui::SettingsGeneralPage* form() const { return ui.get(); }

 private:
  std::unique_ptr<Ui::SettingsGeneralPage> ui;
};
