/*
 * Runs the updater: it sets up Qt, makes the run folder current and settles an interrupted
 * install. It then shows UpdateWindow with the shared downloader until the event loop ends.
 */
#include "update_program.h"

#include <QApplication>
#include <QDir>

#include "program_start.h"
#include "range_downloader.h"
#include "staged_install.h"
#include "update_window.h"

RangeDownloader* downloader = nullptr;

void create_downloader() {
  if (!downloader) downloader = new RangeDownloader();
}

void destroy_downloader() {
  delete downloader;
  downloader = nullptr;
}

int update_program_entry(int argc, char** argv) {
  prepare_program_environment();
  QApplication app(argc, argv);
  load_qt_chinese_texts(app);
  const QString run_folder = QCoreApplication::applicationDirPath();
  QDir::setCurrent(run_folder);
  // An installation cut off earlier is finished (or undone) before anything else is done here.
  const InstallRecovery recovery = recover_interrupted_install(run_folder);
  create_downloader();
  int code = 0;
  {
    UpdateWindow window(*downloader, run_folder);
    if (!recovery.message.isEmpty()) window.show_note(recovery.message);
    window.show();
    code = app.exec();
  }
  destroy_downloader();
  return code;
}
