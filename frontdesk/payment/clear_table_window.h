#pragma once
#include <QDialog>

#include <memory>

#include "frontdesk/stores/clear_table.h"

namespace Ui {
class ClearTableWindow;
}

// Clears the order window's table and returns the deposit: proposes the whole deposit, writes
// everything in one transaction on 按钮EX7 or one Enter, then tells the cashier and prints the
// receipt. It ends with done(Accepted) after a clearing; any other close writes nothing.
class ClearTableWindow : public QDialog {
  Q_OBJECT
 public:
  explicit ClearTableWindow(const ClearTableOrder& order, QWidget* parent = nullptr);
  ~ClearTableWindow() override;

  bool cleared() const { return cleared_; }

  void on_clear_table_created();
  void on_clear_table_confirm_clicked();

  Ui::ClearTableWindow* form() const { return ui.get(); }

 private:
  std::unique_ptr<Ui::ClearTableWindow> ui;
  ClearTableOrder order_;
  bool cleared_ = false;
};

// Opens the clearing modally over the order window. True only after a committed clearing: the
// order window then closes itself (done()).
bool open_clear_table_window(const ClearTableOrder& order, QWidget* order_window);
