#include "program_start.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <unistd.h>

namespace {

QtMessageHandler previous_handler = nullptr;

// Qt Multimedia reports a missing sound server on every start; the sound player already stays
// silent then, and the shop has nothing to do about it.
void drop_sound_server_complaints(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("PulseAudioService:"))) return;
  if (previous_handler) previous_handler(type, context, text);
}

}  // namespace

void prepare_program_environment() {
  previous_handler = qInstallMessageHandler(drop_sound_server_complaints);
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    // The folder Qt would choose itself, made here so that Qt has nothing to warn about.
    const QString folder = QDir::tempPath() + "/runtime-" + QString::number(getuid());
    if (QDir().mkpath(folder) &&
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
  }
}

bool load_qt_chinese_texts(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}
