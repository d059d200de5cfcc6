// The main window's small actions: the consumption-mode switch, the staff calls, the release
// notes and the links, and the buttons of the window frame.
#include <QAction>

#include "core/kit/toolbar.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/shell/message_window.h"
#include "core/shell/program_links.h"
#include "core/shell/settings_window_hooks.h"
#include "core/state/consumption_mode.h"
#include "core/state/permissions.h"
#include "core/state/program_state.h"
#include "core/state/sound_files.h"
#include "core/state/unknown_outcome.h"
#include "helpers.h"
#include "ui_MainWindow.h"
#include "core/state/failure_text.h"

namespace {

// Permission flag that permission_granted must find in the operator's permissions before the
// consumption mode may be switched.
constexpr int kModeFlag = 9;

}  // namespace

void MainWindow::on_floor_mode_toolbar_clicked(int position) {
  ProgramState& s = state();
  // The clicked button shows itself selected; until the switch is written the old mode stays.
  select_mode_button();
  if (!permission_granted(s.user_permissions, kModeFlag)) {
    show_message("对不起您没有权限操作此项！", MessageError, s.skin_picture);
    return;
  }
  const QAction* button = toolbar_button(ui->消费模式工具条_分类, position);
  const int value = button ? button->data().toInt() : 0;
  // Only button data 1 and 2 name a mode. A missing button (data 0) or any other value returns
  // with nothing written and no message, so the buttons stay as select_mode_button left them.
  if (value != 1 && value != 2) return;
  const QString mode = value == 1 ? "先结算" : "后结算";
  // With no connection, nothing is written and the result counts as Failed. The message then gives
  // kNoConnectionReason instead of an error that was never produced.
  const ModeSwitch result =
      s.db_connection ? write_consumption_mode(*s.db_connection, mode) : ModeSwitch{db::Outcome::Failed, {}};
  switch (result.outcome) {
    case db::Outcome::Refused:
      show_message("当前有开台状态，不可切换消费状态！", MessageError, s.skin_picture);
      return;
    case db::Outcome::Failed:
      show_message(with_reason("设置失败", s.db_connection ? result.error : kNoConnectionReason), MessageError,
                   s.skin_picture);
      return;
    // Unknown means the write may or may not have reached the database. The message therefore
    // tells the operator where to look, and the mode in memory is left unchanged.
    case db::Outcome::Unknown:
      show_message(unknown_outcome_message("切换消费模式", "前台页面上方的消费模式按钮（F1 先结算模式 / F2 后结算模式）查看当前的模式，",
                                           result.error), MessageError,
                   s.skin_picture);
      return;
    case db::Outcome::Done:
      break;
  }
  // The row in memory takes the new mode only after the database accepted it, and the buttons are
  // selected again after that change.
  s.settings_row.消费模式 = mode;
  select_mode_button();
  show_message(value == 1 ? "设置成功,当前模式为【先结算】模式！" : "设置成功,当前模式为先【后结算】模式！",
               MessageInformation, s.skin_picture);
}

void MainWindow::on_floor_call_cleaner_clicked() { play_staff_call("呼叫保洁.WAV"); }
void MainWindow::on_floor_call_waiter_clicked() { play_staff_call("呼叫服务员.WAV"); }
void MainWindow::on_floor_call_supervisor_clicked() { play_staff_call("呼叫主管.WAV"); }

void MainWindow::on_floor_release_notes_clicked() {
  // The notes file is looked up in the current folder. A missing file gets its message from
  // open_local_file.
  open_local_file(get_current_directory() + "/本次更新.txt");
}

void MainWindow::on_main_support_link_clicked() { open_web_address(support_chat_url()); }

// Frame buttons 1 to 3 each have an action; any other number does nothing.
void MainWindow::on_main_frame_button_clicked(int number) {
  switch (number) {
    case 1:
      open_web_address(web_site_url());
      return;
    case 2:
      open_settings_window("xtsz", this);
      return;
    case 3:
      show_skin_chooser();
      return;
    default:
      return;
  }
}
