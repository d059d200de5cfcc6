#pragma once
#include <QString>
#include <QStringList>

// INI files with the semantics of the Windows profile functions: GBK bytes, section and key
// matched without regard to letter case, the default when file/section/key is missing,
// sections in file order, and every other line of the file kept byte for byte on a write.

// The value of key in section, or def when the file, the section or the key is missing.
QString read_ini_value(const QString& section, const QString& key, const QString& def, const QString& file);
inline QString read_ini_value(const QString& section, const QString& key, const QString& file) {
  return read_ini_value(section, key, QString(), file);
}

// Writes one value, creating the file and the section when missing. The file is replaced
// atomically; returns false when it could not be written.
bool write_ini_value(const QString& section, const QString& key, const QString& value, const QString& file);

// The section names of the file, in file order (each name once).
QStringList read_ini_section_names(const QString& file);
