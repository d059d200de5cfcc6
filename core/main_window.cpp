/*
 * Builds the main window from its form, puts the shared skin on its central frame and fills the
 * main toolbar with eight selectable page buttons, with the first one selected. Permission flags 1
 * to 6 then switch off buttons 2 to 7, so the first button stays enabled whatever the account
 * holds.
 */
#include "main_window.h"

#include <QAction>

#include "helpers.h"
#include "kit/skin.h"
#include "kit/toolbar.h"
#include "locks.h"
#include "permissions.h"
#include "program_state.h"
#include "ui_MainWindow.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::MainWindow>()) {
  ui->setupUi(this);
  // Closing deletes the window, and its destructor frees ui.
  setAttribute(Qt::WA_DeleteOnClose);
  on_main_created();
}

MainWindow::~MainWindow() = default;

void MainWindow::on_main_created() {
  apply_skin(ui->中心, state().skin_picture);
  run_loaders({[this] { load_main_toolbar(); }, [this] { apply_permissions_to_toolbar(); }});
}

void MainWindow::load_main_toolbar() {
  struct Button {
    const char* caption;
    const char* picture;
  };
  static const Button buttons[] = {
      {"前    台", "qiantai.png"},  {"会员管理", "huiyuan.png"}, {"商品管理", "shangpin.png"},
      {"桌号管理", "zhuohao.png"},  {"交    班", "jiaoban.png"}, {"流水账单", "zhangdan.png"},
      {"日记账", "xianjinzhang.png"}, {"现场抽奖", "shangpin.png"},
  };
  const QString folder = get_current_directory() + "/skin/gonghutiao_skin/";
  for (const Button& b : buttons) toolbar_add_button(ui->工具条EX1, b.caption, folder + b.picture, true);
  toolbar_select(ui->工具条EX1, 1);
}

void MainWindow::apply_permissions_to_toolbar() {
  for (int n = 1; n <= 6; ++n) {
    if (permission_granted(state().user_permissions, n)) continue;
    // A position with no action behind it is skipped.
    if (QAction* button = toolbar_button(ui->工具条EX1, n + 1)) button->setEnabled(false);
  }
}
