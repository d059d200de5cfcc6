#pragma once
#include <QString>

class QApplication;

// Everything the program does at start once the application object exists: the run folder (the
// program's own folder unless given) as the current folder, the state, and the login window.
void start_program(const QString& run_folder = {});
// The windows' texts, Latin letters too, in the Chinese font the program is installed with, at
// the session's size (the session's own font where that one is missing).
void use_chinese_font();
// What the program sets on its application object before anything is shown: Qt's Chinese texts,
// the Chinese font, the program's name and the printing notice.
void set_up_application(QApplication& app);
// The process entry of buffetpos: runs until the last window is gone.
int program_entry(int argc, char** argv);

inline const QString kChineseFontFamily = QStringLiteral("WenQuanYi Micro Hei");
// The program's name where a window has no title of its own; nothing is added to a window's title.
inline const QString kProgramDisplayName = QStringLiteral("Zelvar系列自助餐版");
