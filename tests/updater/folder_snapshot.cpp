/*
 * Describes a folder tree as sorted text lines: each entry found recursively, hidden and system
 * ones included, gives its path and permission bits, and a regular file adds its contents in hex.
 */
#include "folder_snapshot.h"

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

QByteArray file_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList folder_snapshot(const QString& folder, const QStringList& ignored) {
  QStringList out;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (ignored.contains(path)) continue;
    struct stat s {};
    ::lstat(QFile::encodeName(path).constData(), &s);
    // lstat does not follow links, so a symlink shows its own mode; mode 0755 prints as "755".
    QString line = path + " " + QString::number(s.st_mode & 07777, 8);
    if (S_ISREG(s.st_mode)) line += "=" + QString::fromLatin1(file_bytes(path).toHex());
    out << line;
  }
  out.sort();
  return out;
}
