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
  int unix_mode = 0;  // permission bits (0777) when the archive was made on Unix, else 0
};
// version_made_by and external_attributes as stored in the central directory; name_is_dir when
// the name ends with "/". Symbolic links and device or pipe entries are refused.
Attributes attributes(std::uint32_t version_made_by, std::uint32_t external_attributes, bool name_is_dir);

}  // namespace zip_entry
