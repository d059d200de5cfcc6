#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What an archive entry's header says, read without touching the disk.
namespace zip_entry {

// The entry name as text: UTF-8 when the archive flags it so, else GBK (archives made on
// Chinese Windows), even when the bytes would also read as UTF-8. Nullopt when the bytes are
// not valid in that encoding.
std::optional<QString> decode_name(const QByteArray& raw, bool utf8_flag);

// The relative path of the entry below the target folder, "/"-separated, or nullopt when the
// name could leave the folder or is no path at all: "..", a leading "/", a drive letter, "\"
// as separator, an empty component. "." components are dropped.
std::optional<QString> safe_relative_path(const QString& name);

enum class Kind { File, Directory, Refused };
struct Attributes {
  Kind kind = Kind::File;
  // The mode the entry is installed with, whatever bits the archive asks for (the updater runs
  // as root; nothing it writes may be writable by others): folders 0755; files 0755 when the
  // archive marks them executable, else 0644; 0 for a file from an archive made off Unix, which
  // then takes the executable bit of the file it replaces.
  int unix_mode = 0;
};
// version_made_by and external_attributes as stored in the central directory; name_is_dir when
// the name ends with "/". Symbolic links and device or pipe entries are refused.
Attributes attributes(std::uint32_t version_made_by, std::uint32_t external_attributes, bool name_is_dir);

}  // namespace zip_entry
