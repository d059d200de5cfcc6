#pragma once
#include <QPointer>
#include <QWidget>

#include <memory>

class MainWindow;
class QTableView;
class TableGridModel;

namespace Ui {
class FloorPage;
}

// The floor page of the main window (MainPage::Floor, group 分组1): the area buttons, one icon per table
// of the area in force with the picture of its state, and the state panel of the clicked table
// with the ordered items of its open bill.
class FloorPage : public QWidget {
  Q_OBJECT
 public:
  // Lays the page out in the main window's floor group, the bill items list beside the panel.
  static FloorPage* create_in(MainWindow& window);
  // The page of the main window, null before it was created.
  static FloorPage* of(MainWindow& window);

  explicit FloorPage(QWidget* parent = nullptr);
  ~FloorPage() override;

  // The area buttons of the floor; the first area is the one shown; an operator keeps only the
  // button of his own area.
  void load_table_areas();
  void on_floor_area_clicked(int position);
  // Redraws the icons of the area in force and marks tables past the time limit overtime (and
  // back), which the next redraw shows. A failed read keeps the icons drawn last.
  void fill_table_grid();
  void on_floor_table_clicked(int position);
  // Fills the panel for the selected table; false (with a message) when it could not be read.
  bool show_table_state();
  void show_table_drinks(const QString& serial);
  void on_floor_table_double_clicked(int position);

  Ui::FloorPage* form() const { return ui.get(); }
  TableGridModel* grid() const { return grid_; }

 private:
  void load_state_pictures();
  void fit_panel_to_open_time();
  std::unique_ptr<Ui::FloorPage> ui;
  TableGridModel* grid_;
  QPointer<QTableView> drinks_;
  bool panel_ready_ = false;  // the panel shows selected_table_id as read at its last click
};

// Gives back the goods of abandoned orders on a connection and a thread of their own; the window
// redraws the floor afterwards when any came back. The worker ends with the window.
void start_order_recovery(MainWindow& window);

// Puts the floor page into every main window, its loaders into the main window's hooks, and
// the order window behind a double-click on a table. Called once at start-up, before the login.
void register_floor_page();
