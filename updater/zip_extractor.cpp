/*
 * Unpacks a ZIP archive into the target folder in stages. All entries are read and vetted first,
 * and existing paths are checked for file/folder clashes. Then, under the install lock, an
 * interrupted earlier install is settled, the entries are copied into a staging folder inside the
 * target, and install_staged moves them in all or nothing. archive_unusable_ is set only for
 * faults of the archive itself, and progress 100 is sent only after the staging folder is removed.
 */
#include "zip_extractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "staged_install.h"
#include "zip_entry.h"

namespace {

// One vetted entry; position lets stage_file return to it without rescanning, and size is the
// declared length the copy must match.
struct Entry {
  QString name;  // as the archive names it, decoded
  QString path;  // safe relative path below the target
  bool directory = false;
  int unix_mode = 0;
  unz64_file_pos position{};
  ZPOS64_T size = 0;
};

// Owns the minizip handle so every early return closes it; copying is deleted since each copy
// would close the same handle.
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

bool read_entries(unzFile zip, std::vector<Entry>& entries, QString& error) {
  constexpr unsigned long kEncrypted = 0x1;
  constexpr unsigned long kUtf8Name = 0x800;
  int rc = unzGoToFirstFile(zip);
  while (rc == UNZ_OK) {
    unz_file_info64 info{};
    // Room for the longest name a 16-bit ZIP length field allows; the buffer is then cut to the
    // real length.
    QByteArray raw(65536, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, raw.data(), static_cast<uLong>(raw.size()), nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
      error = QStringLiteral("压缩包已损坏");
      return false;
    }
    raw.truncate(static_cast<qsizetype>(info.size_filename));
    const auto name = zip_entry::decode_name(raw, info.flag & kUtf8Name);
    if (!name) {
      error = QStringLiteral("压缩包中的文件名无法识别：") + QString::fromLatin1(raw.toHex());
      return false;
    }
    const auto path = zip_entry::safe_relative_path(*name);
    const auto attrs = zip_entry::attributes(static_cast<std::uint32_t>(info.version),
                                             static_cast<std::uint32_t>(info.external_fa), name->endsWith('/'));
    if (!path || attrs.kind == zip_entry::Kind::Refused) {
      error = QStringLiteral("压缩包中有不安全的条目：") + *name;
      return false;
    }
    // Only stored (method 0) and deflated entries without the encryption bit are accepted.
    if ((info.flag & kEncrypted) || (info.compression_method != 0 && info.compression_method != Z_DEFLATED)) {
      error = QStringLiteral("压缩包中有无法解压的条目：") + *name;
      return false;
    }
    Entry e{*name, *path, attrs.kind == zip_entry::Kind::Directory, attrs.unix_mode, {}, info.uncompressed_size};
    unzGetFilePos64(zip, &e.position);
    entries.push_back(e);
    rc = unzGoToNextFile(zip);
  }
  // Any non-OK code ends the loop; only end-of-list means every entry was read.
  if (rc != UNZ_END_OF_LIST_OF_FILE) {
    error = QStringLiteral("压缩包已损坏");
    return false;
  }
  return true;
}

// `archive_fault` tells a damaged entry from a disk that refuses the copy.
bool stage_file(unzFile zip, Entry& entry, const QString& destination, QString& error, bool& archive_fault) {
  const auto fail = [&](const QString& why) {
    error = why;
    return false;
  };
  const auto damaged = [&] {
    archive_fault = true;
    return fail(QStringLiteral("压缩包中的文件已损坏：") + entry.name);
  };
  if (unzGoToFilePos64(zip, &entry.position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) return damaged();
  QFile out(destination);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    unzCloseCurrentFile(zip);
    return fail(QStringLiteral("文件无法写入：") + destination);
  }
  QByteArray buffer(1 << 16, '\0');
  ZPOS64_T written = 0;
  int n = 0;
  while ((n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
    if (out.write(buffer.constData(), n) != n) {
      unzCloseCurrentFile(zip);
      return fail(QStringLiteral("文件无法写入：") + destination);
    }
    written += static_cast<ZPOS64_T>(n);
  }
  // Closing after the last byte is where the CRC is compared.
  const int closed = unzCloseCurrentFile(zip);
  // A read error, a CRC mismatch at close or a count differing from the header marks the archive
  // damaged: a 1000-byte entry yielding 900 bytes fails here.
  if (n < 0 || closed != UNZ_OK || written != entry.size) return damaged();
  if (!out.flush()) return fail(QStringLiteral("文件无法写入：") + destination);
  out.close();
  // Set in every case: neither the archive nor the umask decides what others may do with it.
  if (::chmod(native(destination).constData(), static_cast<mode_t>(entry.unix_mode ? entry.unix_mode : kPlainMode)) !=
      0)
    return fail(QStringLiteral("文件权限无法设置：") + destination);
  return true;
}

// Finds what would make a move fail half-way: a file where a folder must go or the reverse.
bool check_targets(const std::vector<Entry>& entries, const QString& target, QString& error) {
  QSet<QString> files;
  for (const Entry& e : entries)
    if (!e.directory) files.insert(e.path);
  for (const Entry& e : entries) {
    for (const QString& folder : ancestors(e.path)) {
      const QFileInfo existing(target + "/" + folder);
      // An ancestor clashes when the archive or the disk has a file there: entries "bin" and
      // "bin/tool" are refused.
      if (files.contains(folder) || (existing.exists() && !existing.isDir())) {
        error = QStringLiteral("不是文件夹：") + target + "/" + folder;
        return false;
      }
    }
    const QFileInfo existing(target + "/" + e.path);
    // A folder entry clashes with any file at its path; a file entry only with a real folder,
    // since a link there is moved aside like a file.
    if (e.directory ? files.contains(e.path) || (existing.exists() && !existing.isDir())
                    : existing.isDir() && !existing.isSymLink()) {
      error = QStringLiteral("文件无法替换：") + target + "/" + e.path;
      return false;
    }
  }
  return true;
}

}  // namespace

ZipExtractor::ZipExtractor(QObject* parent) : QObject(parent) {}

bool ZipExtractor::extract(const QString& archive_path, const QString& target_folder) {
  error_.clear();
  archive_unusable_ = false;
  current_entry_name_.clear();
  const auto archive_fault = [this] {
    archive_unusable_ = true;
    return false;
  };
  Archive archive(archive_path);
  if (!archive.get()) {
    error_ = QStringLiteral("不是ZIP压缩包：") + archive_path;
    return archive_fault();
  }
  std::vector<Entry> entries;
  if (!read_entries(archive.get(), entries, error_)) return archive_fault();
  // A clash is not an archive fault, so the archive is kept and a retry only installs again.
  if (!check_targets(entries, target_folder, error_)) return false;

  // Another update writing here, or a main program finishing an interrupted one, goes first.
  const InstallLock lock(target_folder, true);
  if (!lock.held()) {
    error_ = QStringLiteral("文件夹无法锁定：") + target_folder;
    return false;
  }
  // Under the lock, a journal from an interrupted install is settled first; only a failed recovery
  // stops this one.
  if (const InstallRecovery earlier = recover_interrupted_install_locked(target_folder);
      earlier.outcome == InstallRecovery::Outcome::Failed) {
    error_ = earlier.message;
    return false;
  }
  // Staging inside the target keeps install_staged's renames on one file system; the optional lets
  // reset remove the folder at a chosen point.
  std::optional<QTemporaryDir> staging(std::in_place, target_folder + "/" + kStagingPattern);
  if (!staging->isValid()) {
    error_ = QStringLiteral("临时文件夹无法创建：") + target_folder;
    return false;
  }
  const auto count = static_cast<std::int64_t>(entries.size());
  for (std::int64_t i = 0; i < count; ++i) {
    Entry& e = entries[static_cast<size_t>(i)];
    const QString staged = staging->path() + "/" + e.path;
    // Each entry makes its own folder or its parent folder, so entries may arrive in any order.
    const QString folder = e.directory ? staged : QFileInfo(staged).path();
    if (!QDir().mkpath(folder)) {
      error_ = QStringLiteral("文件夹无法创建：") + folder;
      return false;
    }
    if (!e.directory && !stage_file(archive.get(), e, staged, error_, archive_unusable_)) return false;
    current_entry_name_ = e.name;
    // i*100/count stays below 100: with 4 entries the last emits 75, leaving 100 for the end.
    emit extract_progress(static_cast<int>(i * 100 / count));
  }
  std::vector<StagedItem> items;
  for (const Entry& e : entries) items.push_back({e.path, e.directory, e.unix_mode});
  if (!install_staged(items, staging->path(), target_folder, error_)) {
    // A journal left behind names files that could not go back and are kept in the staging
    // folder: the next start finishes or undoes the install from there, so it must stay.
    if (QFileInfo::exists(target_folder + "/" + kInstallJournal)) staging->setAutoRemove(false);
    return false;
  }
  staging.reset();  // gone before anyone is told that the installation is complete
  // An empty archive ends with no entry name shown.
  current_entry_name_ = entries.empty() ? QString() : entries.back().name;
  emit extract_progress(100);
  return true;
}
