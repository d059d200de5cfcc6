#pragma once
#include <QIcon>
#include <QWidget>

#include <memory>

namespace Ui {
class TableAdminPage;
}
class MainWindow;

// The main window's table administration page (group 分组4): the tables of an area, whatever
// their state, and the add, modify and delete buttons of its toolbar 桌号_工具条.
class TableAdminPage : public QWidget {
  Q_OBJECT
 public:
  // Makes the page inside the window's group 4.
  static TableAdminPage* create_in(MainWindow& window);
  static TableAdminPage* of(MainWindow& window);
  ~TableAdminPage() override;

  // The area buttons and the area combo box (the floor's area loader fills them the same way).
  void load_admin_areas();
  // Shows these areas in the area buttons and the area combo box, the first one chosen.
  void show_areas(const QStringList& areas);
  void fill_table_admin_list();
  void on_table_admin_area_clicked(int position);
  void on_table_admin_table_clicked(int position);
  void on_table_admin_toolbar_clicked(int position);

  Ui::TableAdminPage* form() const { return ui.get(); }

 private:
  explicit TableAdminPage(QWidget* parent);
  void after_change(const QString& message);

  std::unique_ptr<Ui::TableAdminPage> ui;
  QIcon picture_;  // loaded once for the page's life
};

// Registers the page (MainPage::Tables) with the main window's page registry; the program calls it once
// at start-up, before the login.
void register_table_admin_page();
