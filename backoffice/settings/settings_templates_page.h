#pragma once
#include <memory>

#include "backoffice/settings/settings_page.h"
#include "backoffice/stores/settings_values.h"

class QAction;
namespace Ui {
class SettingsTemplatesPage;
}

// 打印模板: the two receipt templates of the settings row and the placeholders a click types.
class SettingsTemplatesPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit SettingsTemplatesPage(QWidget* parent = nullptr);
  ~SettingsTemplatesPage() override;

  // The placeholder toolbar, filled the first time the page is shown.
  void load() override;
  void show_values(const TemplateSettings& values);
  TemplateSettings values() const;
  Ui::SettingsTemplatesPage* form() const { return ui.get(); }

 private:
  void on_placeholder_clicked(QAction* button);
  std::unique_ptr<Ui::SettingsTemplatesPage> ui;
};
