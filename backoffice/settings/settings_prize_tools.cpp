// Page 9 of the settings window: the prize-draw counter reset and the prize picture folder.
// (The mail test of page 2 is bound with them; until it acts its button stays disabled.)

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "maintenance/prize_draw_tools.h"
#include "message_window.h"
#include "program_state.h"
#include "settings_page_tools.h"
#include "settings_window.h"
#include "ui_SettingsWindow.h"

namespace {

void on_settings_reset_lottery_clicked() {
  QString error;
  if (!reset_lottery_counter(&error)) return show_message(error, MessageError, state().skin_picture);
  show_message(kLotteryResetMessage, MessageInformation, state().skin_picture);
  // The main window's counter follows at once, wherever it is shown.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* label = top->findChild<QLabel*>("抽奖次数标签")) label->setText("0");
}

void on_settings_icon_folder_clicked() {
  QString error;
  const QString folder = prize_picture_folder(&error);
  if (folder.isEmpty()) return show_message(error, MessageError, state().skin_picture);
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
    show_message("无法打开文件夹 " + folder, MessageError, state().skin_picture);
}

}  // namespace

void bind_mail_and_prize_tools(SettingsWindow& window) {
  Ui::SettingsWindow* ui = window.form();
  ui->设置_发送测试按钮->setEnabled(false);
  QObject::connect(ui->初始抽奖次数按钮, &QPushButton::clicked, &window, [] { on_settings_reset_lottery_clicked(); });
  QObject::connect(ui->图标目录按钮, &QPushButton::clicked, &window, [] { on_settings_icon_folder_clicked(); });
}
