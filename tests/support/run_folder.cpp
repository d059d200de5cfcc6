/*
 * Makes a scratch copy of the build's skin, wav and mysql folders and switches the process's
 * current folder into it until the object goes.
 */
#include "run_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {
void copyTree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString src = it.next();
    // Each entry keeps its path below the source, e.g. from/a/b.wav becomes to/a/b.wav; folders
    // are made even when empty.
    const QString dst = to + "/" + QDir(from).relativeFilePath(src);
    if (it.fileInfo().isDir()) QDir().mkpath(dst);
    else QFile::copy(src, dst);
  }
}
}  // namespace

TempRunFolder::TempRunFolder() : previous_(QDir::currentPath()) {
  for (const char* sub : {"skin", "wav", "mysql"})
    copyTree(QStringLiteral(BUFFETPOS_RUN_DIR) + "/" + sub, dir_.path() + "/" + sub);
  QDir::setCurrent(dir_.path());
}

TempRunFolder::~TempRunFolder() { QDir::setCurrent(previous_); }
