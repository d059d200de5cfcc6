#include "zip_extractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "zip_entry.h"

namespace {

struct Entry {
  QString name;  // as the archive names it, decoded
  QString path;  // safe relative path below the target
  bool directory = false;
  int unix_mode = 0;
  unz64_file_pos position{};
  ZPOS64_T size = 0;
};

class Archive {
 public:
  explicit Archive(const QString& path) : file_(unzOpen64(QFile::encodeName(path).constData())) {}
  ~Archive() {
    if (file_) unzClose(file_);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  unzFile get() const { return file_; }

 private:
  unzFile file_;
};

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString system_error() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool read_entries(unzFile zip, std::vector<Entry>& entries, QString& error) {
  constexpr unsigned long kEncrypted = 0x1;
  constexpr unsigned long kUtf8Name = 0x800;
  int rc = unzGoToFirstFile(zip);
  while (rc == UNZ_OK) {
    unz_file_info64 info{};
    QByteArray raw(65536, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, raw.data(), static_cast<uLong>(raw.size()), nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
      error = QStringLiteral("unreadable entry header");
      return false;
    }
    raw.truncate(static_cast<qsizetype>(info.size_filename));
    const auto name = zip_entry::decode_name(raw, info.flag & kUtf8Name);
    if (!name) {
      error = QStringLiteral("undecodable entry name ") + QString::fromLatin1(raw.toHex());
      return false;
    }
    const auto path = zip_entry::safe_relative_path(*name);
    const auto attrs = zip_entry::attributes(static_cast<std::uint32_t>(info.version),
                                             static_cast<std::uint32_t>(info.external_fa), name->endsWith('/'));
    if (!path || attrs.kind == zip_entry::Kind::Refused) {
      error = QStringLiteral("refused entry ") + *name;
      return false;
    }
    if ((info.flag & kEncrypted) || (info.compression_method != 0 && info.compression_method != Z_DEFLATED)) {
      error = QStringLiteral("unsupported entry ") + *name;
      return false;
    }
    Entry e{*name, *path, attrs.kind == zip_entry::Kind::Directory, attrs.unix_mode, {}, info.uncompressed_size};
    unzGetFilePos64(zip, &e.position);
    entries.push_back(e);
    rc = unzGoToNextFile(zip);
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) {
    error = QStringLiteral("damaged archive directory");
    return false;
  }
  return true;
}

bool stage_file(unzFile zip, Entry& entry, const QString& destination, QString& error) {
  const auto fail = [&](const QString& why) {
    error = why;
    return false;
  };
  const QString damaged = QStringLiteral("damaged entry ") + entry.name;
  if (unzGoToFilePos64(zip, &entry.position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) return fail(damaged);
  QFile out(destination);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    unzCloseCurrentFile(zip);
    return fail(QStringLiteral("cannot write ") + destination);
  }
  QByteArray buffer(1 << 16, '\0');
  ZPOS64_T written = 0;
  int n = 0;
  while ((n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
    if (out.write(buffer.constData(), n) != n) {
      unzCloseCurrentFile(zip);
      return fail(QStringLiteral("cannot write ") + destination);
    }
    written += static_cast<ZPOS64_T>(n);
  }
  // Closing after the last byte is where the CRC is compared.
  const int closed = unzCloseCurrentFile(zip);
  if (n < 0 || closed != UNZ_OK || written != entry.size) return fail(damaged);
  if (!out.flush()) return fail(QStringLiteral("cannot write ") + destination);
  out.close();
  if (entry.unix_mode && ::chmod(native(destination).constData(), static_cast<mode_t>(entry.unix_mode)) != 0)
    return fail(QStringLiteral("cannot set the mode of ") + destination);
  return true;
}

// The parent folders of a relative path, outermost first ("a", "a/b" for "a/b/c").
QStringList ancestors(const QString& path) {
  QStringList out;
  for (qsizetype i = path.indexOf('/'); i >= 0; i = path.indexOf('/', i + 1)) out << path.left(i);
  return out;
}

// Finds what would make a move fail half-way: a file where a folder must go or the reverse.
bool check_targets(const std::vector<Entry>& entries, const QString& target, QString& error) {
  QSet<QString> files;
  for (const Entry& e : entries)
    if (!e.directory) files.insert(e.path);
  for (const Entry& e : entries) {
    for (const QString& folder : ancestors(e.path)) {
      const QFileInfo existing(target + "/" + folder);
      if (files.contains(folder) || (existing.exists() && !existing.isDir())) {
        error = QStringLiteral("not a folder: ") + folder;
        return false;
      }
    }
    const QFileInfo existing(target + "/" + e.path);
    if (e.directory ? files.contains(e.path) || (existing.exists() && !existing.isDir())
                    : existing.isDir() && !existing.isSymLink()) {
      error = QStringLiteral("cannot replace ") + e.path;
      return false;
    }
  }
  return true;
}

bool move_into_place(const std::vector<Entry>& entries, const QString& staging, const QString& target,
                     QString& error) {
  QSet<QString> moved;
  for (const Entry& e : entries) {
    const QString destination = target + "/" + e.path;
    if (e.directory) {
      if (!QDir().mkpath(destination)) {
        error = QStringLiteral("cannot create ") + destination;
        return false;
      }
      continue;
    }
    if (moved.contains(e.path)) continue;  // a name stored twice: its last copy was staged
    moved.insert(e.path);
    const QString staged = staging + "/" + e.path;
    if (!QDir().mkpath(QFileInfo(destination).path())) {
      error = QStringLiteral("cannot create the folder of ") + destination;
      return false;
    }
    // An archive without Unix modes keeps the mode of the file it replaces (an executable stays one).
    struct stat old {};
    if (!e.unix_mode && ::stat(native(destination).constData(), &old) == 0)
      ::chmod(native(staged).constData(), old.st_mode & 0777);
    if (::rename(native(staged).constData(), native(destination).constData()) != 0) {
      error = QStringLiteral("cannot replace ") + destination + ": " + system_error();
      return false;
    }
  }
  return true;
}

}  // namespace

ZipExtractor::ZipExtractor(QObject* parent) : QObject(parent) {}

bool ZipExtractor::extract(const QString& archive_path, const QString& target_folder) {
  error_.clear();
  current_entry_name_.clear();
  Archive archive(archive_path);
  if (!archive.get()) {
    error_ = QStringLiteral("not a ZIP archive: ") + archive_path;
    return false;
  }
  std::vector<Entry> entries;
  if (!read_entries(archive.get(), entries, error_) || !check_targets(entries, target_folder, error_)) return false;

  std::optional<QTemporaryDir> staging(std::in_place, target_folder + "/.update-staging-XXXXXX");
  if (!staging->isValid()) {
    error_ = QStringLiteral("cannot create a staging folder in ") + target_folder;
    return false;
  }
  const auto count = static_cast<std::int64_t>(entries.size());
  for (std::int64_t i = 0; i < count; ++i) {
    Entry& e = entries[static_cast<size_t>(i)];
    const QString staged = staging->path() + "/" + e.path;
    const bool ok = e.directory ? QDir().mkpath(staged)
                                : QDir().mkpath(QFileInfo(staged).path()) && stage_file(archive.get(), e, staged, error_);
    if (!ok) {
      if (error_.isEmpty()) error_ = QStringLiteral("cannot create ") + staged;
      return false;
    }
    current_entry_name_ = e.name;
    emit extract_progress(static_cast<int>(i * 100 / count));
  }
  if (!move_into_place(entries, staging->path(), target_folder, error_)) return false;
  staging.reset();  // gone before anyone is told that the installation is complete
  current_entry_name_ = entries.empty() ? QString() : entries.back().name;
  emit extract_progress(100);
  return true;
}
