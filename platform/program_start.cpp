#include "program_start.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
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

// Qt's texts that the system's Chinese translation lacks: the file dialogs' file kinds.
class MissingQtTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    struct Text {
      const char* context;
      const char* source;
      const char* chinese;
    };
    static const Text kTexts[] = {{"QAbstractFileIconProvider", "Folder", "文件夹"},
                                  {"QAbstractFileIconProvider", "File", "文件"},
                                  {"QAbstractFileIconProvider", "%1 File", "%1 文件"},
                                  {"QAbstractFileIconProvider", "Drive", "驱动器"}};
    for (const Text& t : kTexts)
      if (qstrcmp(context, t.context) == 0 && qstrcmp(source, t.source) == 0) return QString::fromUtf8(t.chinese);
    return {};
  }
};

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
  // Dates and names in Qt's own widgets (date boxes, calendars, the file dialogs' kinds and dates)
  // in Chinese, whatever language the till's session has.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  QCoreApplication::installTranslator(new MissingQtTexts(&app));
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}
