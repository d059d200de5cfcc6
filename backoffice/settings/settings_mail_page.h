#pragma once
#include <memory>

#include "backoffice/settings/settings_page.h"
#include "backoffice/stores/settings_values.h"

namespace Ui {
class SettingsMailPage;
}

// 发送信息: the daily report mail of the settings row, and a test of the account as typed.
class SettingsMailPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit SettingsMailPage(QWidget* parent = nullptr);
  ~SettingsMailPage() override;

  void show_values(const MailSettings& values);
  MailSettings values() const;
  void on_mail_test_clicked();
  Ui::SettingsMailPage* form() const { return ui.get(); }

 private:
  std::unique_ptr<Ui::SettingsMailPage> ui;
};
