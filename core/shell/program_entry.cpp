#include "core/shell/program_entry.h"

#include <QApplication>
#include <QDir>

#include <cstdlib>

#include "core/kit/printing_notice.h"
#include "core/shell/message_window.h"
#include "core/shell/start_window.h"
#include "core/state/program_state.h"
#include "program_start.h"
#include "staged_install.h"

void start_program(const QString& run_folder) {
  QDir::setCurrent(run_folder.isEmpty() ? QCoreApplication::applicationDirPath() : run_folder);
  // An update cut off half way is finished (or undone) before any of its files is used.
  const InstallRecovery recovery = recover_interrupted_install(QDir::currentPath());
  init_statics();
  std::atexit(free_statics);
  if (!recovery.message.isEmpty())
    show_message(recovery.message,
                 recovery.outcome == InstallRecovery::Outcome::Completed ? MessageInformation : MessageError,
                 state().skin_picture);
  open_start_window();
}

void use_chinese_font() {
  // One font that draws both Chinese and Latin: with the session's Latin font first, a window's
  // first Chinese text waits for a search of every installed font for its glyphs.
  QFont font = QApplication::font();
  font.setFamilies({kChineseFontFamily});
  QApplication::setFont(font);
}

void set_up_application(QApplication& app) {
  load_qt_chinese_texts(app);
  use_chinese_font();
  // The program's name stands only where a window has no title of its own (Qt's fallback is the
  // application name, the binary's unless set). As the display name Qt would append it to every
  // title, and the window manager would then cut the longer titles in the middle.
  app.setApplicationName(kProgramDisplayName);
  install_printing_notice();
}

int program_entry(int argc, char** argv) {
  prepare_program_environment();
  QApplication app(argc, argv);
  set_up_application(app);
  start_program();
  const int rc = app.exec();
  free_statics();
  return rc;
}
