#pragma once
#include <QDialog>
#include <QString>

#include <memory>

#include "backoffice/stores/settings_values.h"
#include "core/kit/picture_group.h"

namespace Ui {
class SettingsWindow;
}

// The settings window: nine pages, one shown at a time, chosen by the opener's tag. Accounts,
// category values and hot-pot bases are written at once; the settings row when the window closes.
class SettingsWindow : public QDialog {
  Q_OBJECT
 public:
  explicit SettingsWindow(const QString& tag, QWidget* parent = nullptr);
  ~SettingsWindow() override;

  void on_settings_created();
  // Shows page 1 to 9 and loads its lists.
  void show_settings_page(int page);
  void on_settings_scrolled();
  // Saves the settings row: refused boxes keep their stored values and are named in one message.
  void on_settings_closing();
  int shown_page() const { return shown_page_; }

  // Pages 1, 2, 3, 4 and 9: the settings row.
  void show_settings_values();
  void save_settings();
  void on_settings_period_price_toggled();
  SettingsFormTexts read_settings_form() const;

  // Page 5: category values; page 6: hot-pot bases.
  void load_class_toolbar();
  void load_class_categories(int class_button);
  void on_settings_category_selected();
  void on_settings_category_toolbar_clicked(int button);
  void fill_hotpot_list();
  void on_settings_potbase_selected();
  void on_settings_potbase_toolbar_clicked(int button);
  void on_settings_potbase_mode_toggled();

  // Page 7: accounts and permissions.
  void fill_permission_items();
  void fill_user_list();
  void load_settings_area_combo();
  void on_settings_user_selected();
  void on_settings_permission_selected(int item);
  void on_settings_user_toolbar_clicked(int button);

  Ui::SettingsWindow* form() const { return ui.get(); }
  QString tag() const { return tag_; }

 public slots:
  void reject() override;

 private:
  void bind_handlers();
  void set_form_texts(const SettingsFormTexts& texts);
  QList<bool> checked_permissions() const;
  void show_area(const QString& area);
  std::unique_ptr<Ui::SettingsWindow> ui;
  QString tag_;
  int shown_page_ = 0;
  bool closed_ = false;
  SettingsFormTexts opened_form_;  // the values shown from the stored row
  PictureGroup pictures_;
};

// Makes the settings window the one that open_settings_window opens (start-up).
void register_settings_window();
