#pragma once
#include <QString>

class QApplication;

// Everything the program does at start once the application object exists: the run folder (the
// program's own folder unless given) as the current folder, the state, and the login window.
void start_program(const QString& run_folder = {});
// What the program sets on its application object before anything is shown: Qt's Chinese texts,
// the display name and the printing notice.
void set_up_application(QApplication& app);
// The process entry of buffetpos: runs until the last window is gone.
int program_entry(int argc, char** argv);

// The program's name where a window has no title of its own (and after a title in the title bar).
inline const QString kProgramDisplayName = QStringLiteral("Zelvar系列自助餐版");
