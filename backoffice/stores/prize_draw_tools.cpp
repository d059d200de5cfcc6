/*
 * Locates the prize draw's files under the run folder: it resets the draw counter in the settings
 * ini, checking it by reading it back, and creates the prize picture folder when it is missing.
 */
#include "backoffice/stores/prize_draw_tools.h"

#include <QDir>

#include "helpers.h"
#include "ini_file.h"

QString prize_draw_settings_file() { return get_current_directory() + "/skin/update.ini"; }

bool reset_lottery_counter(QString* error) {
  const QString file = prize_draw_settings_file();
  // A counter that reads back as anything but "0" counts as a failed write.
  if (write_ini_value("抽奖", "次数", "0", file) && read_ini_value("抽奖", "次数", file) == "0") return true;
  if (error) *error = "初始次数失败：无法写入文件 " + file;
  return false;
}

QString prize_picture_folder(QString* error) {
  const QString folder = get_current_directory() + "/skin/cj";
  if (QDir().mkpath(folder)) return folder;
  if (error) *error = "无法创建文件夹 " + folder;
  return {};
}
