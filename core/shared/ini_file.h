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

// Who may read a written file: as the folder and umask give it (an existing file keeps its mode),
// or its owner only (0600; for remembered passwords), from the first write on.
enum class IniFileAccess { Default, OwnerOnly };

// Writes one value, creating the file and the section when missing. The file is replaced
// atomically; returns false when it could not be written. Refused, with nothing written: a name
// or value that would not read back as written (a line end anywhere, "]" in a section name, "="
// in a key, blanks around a name, text that GBK cannot hold). A value that begins and ends with
// the same quote, or with a blank, is stored in one more pair of quotes, which the reader strips.
bool write_ini_value(const QString& section, const QString& key, const QString& value, const QString& file,
                     IniFileAccess access = IniFileAccess::Default);

// The section names of the file, in file order (each name once).
QStringList read_ini_section_names(const QString& file);
