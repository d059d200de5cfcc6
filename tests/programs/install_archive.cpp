// Installs one archive into a folder the way `update` does, without a window or a download, so
// that tests can stop an installation half way: a third argument N kills it after N moved files.
#include <QCoreApplication>
#include <QTextStream>

#include "staged_install.h"
#include "zip_extractor.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3 && args.size() != 4) {
    QTextStream(stderr) << "usage: install_archive ARCHIVE FOLDER [KILL_AFTER_FILES]\n";
    return 2;
  }
  if (args.size() == 4) {
    bool ok = false;
    const int files = args[3].toInt(&ok);
    if (!ok || files < 0) {
      QTextStream(stderr) << "KILL_AFTER_FILES is a number of files\n";
      return 2;
    }
    set_install_cut_after(files);
  }
  ZipExtractor zip;
  if (zip.extract(args[1], args[2])) return 0;
  QTextStream(stderr) << zip.error() << "\n";
  return 1;
}
