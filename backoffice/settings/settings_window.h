#pragma once
#include <QDialog>
#include <QString>

#include <array>
#include <memory>

#include "backoffice/stores/settings_values.h"

class SettingsAccountsPage;
class SettingsCategoriesPage;
class SettingsGeneralPage;
class SettingsHotpotPage;
class SettingsLotteryPage;
class SettingsMailPage;
class SettingsMaintenancePage;
class SettingsPage;
class SettingsPrintPage;
class SettingsTemplatesPage;
namespace Ui {
class SettingsWindow;
}

// The settings window: nine pages, one shown at a time, chosen by the opener's tag. Accounts,
// category values and hot-pot bases are written at once; the settings row when the window closes.
class SettingsWindow : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPageCount = 9;

  explicit SettingsWindow(const QString& tag, QWidget* parent = nullptr);
  ~SettingsWindow() override;

  // Shows page 1 to 9 and loads its lists.
  void show_settings_page(int page);
  void on_settings_scrolled();
  // Saves the settings row: refused boxes keep their stored values and are named in one message.
  void on_settings_closing();
  int shown_page() const { return shown_page_; }

  // The settings row on pages 1, 2, 3, 4 and 9.
  void show_settings_values();
  void save_settings();
  SettingsValues values() const;

  Ui::SettingsWindow* form() const { return ui.get(); }
  QString tag() const { return tag_; }
  // Page 1 to 9; null outside.
  SettingsPage* page(int n) const;
  SettingsGeneralPage* general_page() const { return general_; }
  SettingsMailPage* mail_page() const { return mail_; }
  SettingsPrintPage* print_page() const { return print_; }
  SettingsTemplatesPage* templates_page() const { return templates_; }
  SettingsCategoriesPage* categories_page() const { return categories_; }
  SettingsHotpotPage* hotpot_page() const { return hotpot_; }
  SettingsAccountsPage* accounts_page() const { return accounts_; }
  SettingsMaintenancePage* maintenance_page() const { return maintenance_; }
  SettingsLotteryPage* lottery_page() const { return lottery_; }

 public slots:
  void reject() override;

 private:
  void make_pages(QWidget* holder);
  void fit_height();
  std::unique_ptr<Ui::SettingsWindow> ui;
  QString tag_;
  int shown_page_ = 0;
  bool closed_ = false;
  SettingsValues opened_;  // the values shown from the stored row
  SettingsGeneralPage* general_ = nullptr;
  SettingsMailPage* mail_ = nullptr;
  SettingsPrintPage* print_ = nullptr;
  SettingsTemplatesPage* templates_ = nullptr;
  SettingsCategoriesPage* categories_ = nullptr;
  SettingsHotpotPage* hotpot_ = nullptr;
  SettingsAccountsPage* accounts_ = nullptr;
  SettingsMaintenancePage* maintenance_ = nullptr;
  SettingsLotteryPage* lottery_ = nullptr;
  std::array<SettingsPage*, kPageCount> pages_{};
};

// Makes the settings window the one that open_settings_window opens (start-up).
void register_settings_window();
