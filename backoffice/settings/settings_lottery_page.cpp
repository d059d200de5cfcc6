/*
 * Gives the prize-draw settings page its two buttons and moves its three boxes to and from
 * LotterySettings. The reset button resets the draw counter through reset_lottery_counter and, on
 * success, has the main window's lottery page show the counter again. The folder button opens the
 * prize picture folder with the desktop's default handler. show_values and values carry the 不希望,
 * 计数 and 希望 fields in the same order.
 */
#include "backoffice/settings/settings_lottery_page.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include "backoffice/stores/prize_draw_tools.h"
#include "core/shell/lottery_page.h"
#include "core/shell/main_window.h"
#include "core/shell/message_window.h"
#include "core/state/program_state.h"
#include "ui_SettingsLotteryPage.h"

namespace {

// On failure reset_lottery_counter fills error, which is shown as an error; the reset message and
// the counter refresh happen only on success.
void on_reset_lottery_clicked() {
  QString error;
  if (!reset_lottery_counter(&error)) return show_message(error, MessageError, state().skin_picture);
  show_message(kLotteryResetMessage, MessageInformation, state().skin_picture);
  // The main window's counter follows at once, wherever it is shown.
  if (MainWindow* main = main_window())
    if (LotteryPage* page = LotteryPage::of(*main)) page->show_counter();
}

void on_icon_folder_clicked() {
  QString error;
  const QString folder = prize_picture_folder(&error);
  // An empty folder path means prize_picture_folder failed, and its error text explains why.
  if (folder.isEmpty()) return show_message(error, MessageError, state().skin_picture);
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
    show_message("无法打开文件夹 " + folder, MessageError, state().skin_picture);
}

}  // namespace

SettingsLotteryPage::SettingsLotteryPage(QWidget* parent)
    : SettingsPage(parent), ui(std::make_unique<Ui::SettingsLotteryPage>()) {
  ui->setupUi(this);
  connect(ui->初始抽奖次数按钮, &QPushButton::clicked, this, [] { on_reset_lottery_clicked(); });
  connect(ui->图标目录按钮, &QPushButton::clicked, this, [] { on_icon_folder_clicked(); });
}

SettingsLotteryPage::~SettingsLotteryPage() = default;

void SettingsLotteryPage::show_values(const LotterySettings& v) {
  ui->不希望编辑框->setText(v.不希望);
  ui->计数编辑框->setText(v.计数);
  ui->希望编辑框->setText(v.希望);
}

LotterySettings SettingsLotteryPage::values() const {
  // The braces fill LotterySettings in its member order, so these three texts must keep that
  // order.
  return {ui->不希望编辑框->text(), ui->计数编辑框->text(), ui->希望编辑框->text()};
}
