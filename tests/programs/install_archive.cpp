// Installs one archive into a folder the way `update` does, without a window or a download, so
// that tests can stop an installation half way (BUFFETPOS_TEST_INSTALL_KILL_AFTER).
#include <QCoreApplication>
#include <QTextStream>

#include "zip_extractor.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3) {
    QTextStream(stderr) << "usage: install_archive ARCHIVE FOLDER\n";
    return 2;
  }
  ZipExtractor zip;
  if (zip.extract(args[1], args[2])) return 0;
  QTextStream(stderr) << zip.error() << "\n";
  return 1;
}
