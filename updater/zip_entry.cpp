/*
 * Reads one ZIP entry's header fields without touching the disk. It decodes the name, reduces it
 * to a relative path that stays below the target, and derives the entry's kind and install mode.
 * The extractor rejects the whole archive when any of these gives nullopt or Refused.
 */
#include "zip_entry.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <sys/stat.h>

#include "gbk.h"
#include "staged_install.h"

namespace zip_entry {

std::optional<QString> decode_name(const QByteArray& raw, bool utf8_flag) {
  if (raw.contains('\0')) return std::nullopt;
  if (!utf8_flag) {
    if (!gbk::is_valid(raw)) return std::nullopt;
    return gbk::decode(raw);
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString name = utf8.decode(raw);
  if (utf8.hasError()) return std::nullopt;
  return name;
}

std::optional<QString> safe_relative_path(const QString& name) {
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
  if (name.isEmpty() || name.contains('\\') || name.startsWith('/') || drive.match(name).hasMatch())
    return std::nullopt;
  QStringList parts = name.split('/');
  // Only one trailing slash is dropped: "a/" gives "a", while "a//" keeps an empty part and is
  // refused.
  if (parts.size() > 1 && parts.last().isEmpty()) parts.removeLast();  // "folder/"
  QStringList kept;
  for (const QString& part : parts) {
    if (part.isEmpty() || part == "..") return std::nullopt;
    if (part != ".") kept << part;
  }
  // Names such as "./." would mean the target itself.
  if (kept.isEmpty()) return std::nullopt;
  return kept.join('/');
}

Attributes attributes(std::uint32_t version_made_by, std::uint32_t external_attributes, bool name_is_dir) {
  constexpr std::uint32_t kMadeOnUnix = 3;
  constexpr std::uint32_t kDosDirectory = 0x10;
  Attributes a;
  a.kind = name_is_dir || (external_attributes & kDosDirectory) ? Kind::Directory : Kind::File;
  const std::uint32_t mode = external_attributes >> 16;
  // Off Unix the high half means nothing; some Unix tools leave it empty.
  const bool has_mode = (version_made_by >> 8) == kMadeOnUnix && mode != 0;
  if (has_mode) {
    // Type 0 keeps the kind from the name and the DOS bit; a regular-file type on a name ending in
    // "/" is refused.
    switch (mode & S_IFMT) {
      case 0:
        break;
      case S_IFREG:
        if (name_is_dir) a.kind = Kind::Refused;
        break;
      case S_IFDIR:
        a.kind = Kind::Directory;
        break;
      default:  // links, devices, pipes, sockets
        a.kind = Kind::Refused;
    }
  }
  if (a.kind == Kind::Directory) a.unix_mode = kFolderMode;
  else if (a.kind == Kind::File && has_mode) a.unix_mode = mode & 0111 ? kExecutableMode : kPlainMode;
  return a;
}

}  // namespace zip_entry
