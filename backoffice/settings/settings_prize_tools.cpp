// The settings window's tools outside the settings row: the mail account test of page 2, the
// prize-draw counter reset and the prize picture folder of page 9.

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

#include "backoffice/settings/settings_page_tools.h"
#include "backoffice/settings/settings_window.h"
#include "backoffice/stores/mail_report.h"
#include "backoffice/stores/prize_draw_tools.h"
#include "core/shell/lottery_page.h"
#include "core/shell/main_window.h"
#include "core/shell/message_window.h"
#include "core/state/program_state.h"
#include "ui_SettingsWindow.h"

namespace {

// Tests the account as typed (not as saved) on a worker: a slow mail server never freezes the
// window, and the button stays disabled until the answer is shown.
void on_settings_mail_test_clicked(SettingsWindow& window) {
  Ui::SettingsWindow* ui = window.form();
  QPushButton* button = ui->设置_发送测试按钮;
  const QString domain = ui->邮件_邮箱编辑框->text(), port = ui->邮件_端口编辑框->text();
  const QString account = ui->邮件_账号编辑框->text(), password = ui->邮件_密码编辑框->text();
  button->setEnabled(false);
  const bool started = run_mail_work([=] { return test_mail_login(domain, port, account, password); }, &window,
                                     [button](const MailOutcome& outcome) {
                                       button->setEnabled(true);
                                       show_message(outcome.message, outcome.type, state().skin_picture);
                                     });
  if (started) return;
  button->setEnabled(true);
  show_message(kMailServerFailed, MessageError, state().skin_picture);
}

void on_settings_reset_lottery_clicked() {
  QString error;
  if (!reset_lottery_counter(&error)) return show_message(error, MessageError, state().skin_picture);
  show_message(kLotteryResetMessage, MessageInformation, state().skin_picture);
  // The main window's counter follows at once, wherever it is shown.
  if (MainWindow* main = main_window())
    if (LotteryPage* page = LotteryPage::of(*main)) page->show_counter();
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
  QObject::connect(ui->设置_发送测试按钮, &QPushButton::clicked, &window,
                   [&window] { on_settings_mail_test_clicked(window); });
  QObject::connect(ui->初始抽奖次数按钮, &QPushButton::clicked, &window, [] { on_settings_reset_lottery_clicked(); });
  QObject::connect(ui->图标目录按钮, &QPushButton::clicked, &window, [] { on_settings_icon_folder_clicked(); });
}
