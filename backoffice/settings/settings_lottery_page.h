#pragma once
#include <memory>

#include "backoffice/settings/settings_page.h"
#include "backoffice/stores/settings_values.h"

namespace Ui {
class SettingsLotteryPage;
}

// 抽奖设置: the prize draw's steering in the settings row, the counter reset and the prize
// picture folder.
class SettingsLotteryPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit SettingsLotteryPage(QWidget* parent = nullptr);
  ~SettingsLotteryPage() override;

  void show_values(const LotterySettings& values);
  LotterySettings values() const;
  Ui::SettingsLotteryPage* form() const { return ui.get(); }

 private:
  std::unique_ptr<Ui::SettingsLotteryPage> ui;
};
