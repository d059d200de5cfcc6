#pragma once
#include <memory>

#include "backoffice/settings/settings_page.h"
#include "backoffice/stores/settings_values.h"

class QListWidgetItem;
namespace Ui {
class SettingsPrintPage;
}

// 打印设置: the receipt copies of the settings row, the machine's default printer and its test page.
class SettingsPrintPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit SettingsPrintPage(QWidget* parent = nullptr);
  ~SettingsPrintPage() override;

  // The printers, the default one marked.
  void load() override;
  void show_values(const PrintSettings& values);
  PrintSettings values() const;
  Ui::SettingsPrintPage* form() const { return ui.get(); }

 private:
  void on_printer_selected(QListWidgetItem* item);
  std::unique_ptr<Ui::SettingsPrintPage> ui;
};
