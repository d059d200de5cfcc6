#pragma once
#include <QDialog>

#include <memory>
#include <vector>

#include "core/kit/picture_group.h"
#include "frontdesk/stores/change_table.h"

namespace Ui {
class ChangeTableWindow;
}

// Lists the free tables of an area; a double-click moves the party of the given table there in
// one transaction. It ends with done(Accepted) after a move; the order window then closes too.
class ChangeTableWindow : public QDialog {
  Q_OBJECT
 public:
  // `from` is the table as the floor showed it (its id is selected_table_id).
  explicit ChangeTableWindow(const TablePanel& from, QWidget* parent = nullptr);
  ~ChangeTableWindow() override;

  bool moved() const { return moved_; }

  void on_change_table_created();
  void load_change_table_areas();
  void fill_free_tables();
  void on_change_table_area_clicked(int position);
  void on_change_table_double_clicked(int position);
  void on_change_table_closing();

  Ui::ChangeTableWindow* form() const { return ui.get(); }
  int picture_count() const { return pictures_.size(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<Ui::ChangeTableWindow> ui;
  TablePanel from_;
  PictureGroup pictures_;
  QIcon picture_;  // loaded once per opening
  bool moved_ = false;
};

// Opens the window modally over the order window. True only after a committed move.
bool open_change_table_window(const TablePanel& from, QWidget* order_window);

// The same for the table of the floor's snapshot (selected_table_id and the state panel), over the
// order window: 按钮EX2's on_order_change_table_clicked closes the order window when it is true.
bool change_table_over(QWidget* order_window);
