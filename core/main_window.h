#pragma once
#include <QMainWindow>

#include <memory>

namespace Ui {
class MainWindow;
}

// The program's main window after login: the main toolbar over the page area.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  void on_main_created();
  // Disables the page buttons 2 to 7 whose permission flag (1 to 6) is not granted.
  void apply_permissions_to_toolbar();

  Ui::MainWindow* form() const { return ui.get(); }

 private:
  void load_main_toolbar();
  std::unique_ptr<Ui::MainWindow> ui;
};
