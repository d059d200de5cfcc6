#pragma once
#include <QString>

// The settings window's tools for the prize draw: resetting the draw counter of this computer
// and the folder of the prize pictures.

// "<run folder>/skin/update.ini", which also holds the updater's section.
QString prize_draw_settings_file();

// Writes "0" as the draw counter (次数 of 抽奖) and reads it back; other sections stay as they
// are. False with *error when the file could not be written.
bool reset_lottery_counter(QString* error = nullptr);

// "<run folder>/skin/cj", made when missing; empty with *error when it cannot be made.
QString prize_picture_folder(QString* error = nullptr);

inline const char* const kLotteryResetMessage = "初始次数成功！";
