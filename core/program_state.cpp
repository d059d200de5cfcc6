#include "program_state.h"

#include <QApplication>
#include <QDir>

#include <cstdlib>

#include "message_window.h"
#include "program_start.h"
#include "staged_install.h"
#include "start_window.h"

namespace {
std::unique_ptr<ProgramState>& instance() {
  static std::unique_ptr<ProgramState> s;
  return s;
}
}  // namespace

ProgramState& state() { return *instance(); }
bool state_exists() { return instance() != nullptr; }

static void init_core_resources() { Q_INIT_RESOURCE(core_resources); }

void init_statics() {
  init_core_resources();  // the icons and sounds built into a static library
  auto s = std::make_unique<ProgramState>();
  // The lists, groups and slots in the order the program declares them.
  s->main_image_list = std::make_unique<PictureGroup>();
  s->login_image_list = std::make_unique<PictureGroup>();
  instance() = std::move(s);
}

void free_statics() {
  if (!instance()) return;
  ProgramState& s = *instance();
  s.db_connection.reset();
  // Workers keep their own reference to a lock; the slots only drop theirs.
  s.card_reader_lock.lock.reset();
  s.trim_lock.lock.reset();
  s.mail_lock.lock.reset();
  instance().reset();
}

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

int program_entry(int argc, char** argv) {
  prepare_program_environment();
  QApplication app(argc, argv);
  load_qt_chinese_texts(app);
  start_program();
  const int rc = app.exec();
  free_statics();
  return rc;
}
