#include "staged_install.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "zip_entry.h"

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString reason() { return QStringLiteral("（") + QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("）"); }

// "" names the folder itself.
QString joined(const QString& folder, const QString& relative) {
  return relative.isEmpty() ? folder : folder + "/" + relative;
}

QString parent_of(const QString& relative) {
  const qsizetype slash = relative.lastIndexOf('/');
  return slash < 0 ? QString() : relative.left(slash);
}

// Every change made to the target so far, so that it can be taken back in reverse order.
class Journal {
 public:
  explicit Journal(QString target) : target_(std::move(target)) {}

  QString target_path(const QString& relative) const { return joined(target_, relative); }
  QString backup_path(const QString& relative) const { return joined(backup_, relative); }

  bool make_folders(const QStringList& folders, QString& error) {
    for (const QString& folder : folders) {
      const QString path = target_path(folder);
      struct stat existing {};
      if (::stat(native(path).constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) continue;
        error = QStringLiteral("不是文件夹：") + path;
        return false;
      }
      if (::mkdir(native(path).constData(), 0777) != 0) {
        error = QStringLiteral("文件夹无法创建：") + path + reason();
        return false;
      }
      created_folders_ << folder;
    }
    return true;
  }

  // A file made and removed again in each folder: the rights that count are the ones in force.
  bool try_writing(const QStringList& folders, QString& error) const {
    for (const QString& folder : folders) {
      QByteArray probe = native(target_path(folder) + "/.update-probe-XXXXXX");
      const int fd = ::mkstemp(probe.data());
      if (fd < 0) {
        error = QStringLiteral("文件夹无法写入：") + target_path(folder) + reason();
        return false;
      }
      ::close(fd);
      ::unlink(probe.constData());
    }
    return true;
  }

  bool make_backup_folder(QString& error) {
    QByteArray pattern = native(target_ + "/.update-old-XXXXXX");
    if (!::mkdtemp(pattern.data())) {
      error = QStringLiteral("临时文件夹无法创建：") + target_ + reason();
      return false;
    }
    backup_ = QFile::decodeName(pattern);
    return true;
  }

  // Moves the file now at `relative` (if any) into the backup folder.
  bool set_aside(const QString& relative, const QString& staged, bool keep_mode, QString& error) {
    const QString path = target_path(relative);
    struct stat old {};
    if (::lstat(native(path).constData(), &old) != 0) {
      if (errno == ENOENT) return true;
      error = QStringLiteral("文件无法替换：") + path + reason();
      return false;
    }
    // An archive without Unix modes keeps the mode of the file it replaces (an executable stays one).
    if (keep_mode && S_ISREG(old.st_mode)) ::chmod(native(staged).constData(), old.st_mode & 0777);
    if (!QDir().mkpath(backup_path(parent_of(relative))) ||
        ::rename(native(path).constData(), native(backup_path(relative)).constData()) != 0) {
      error = QStringLiteral("文件无法替换：") + path + reason();
      return false;
    }
    set_aside_ << relative;
    return true;
  }

  bool place(const QString& relative, const QString& staged, QString& error) {
    if (::rename(native(staged).constData(), native(target_path(relative)).constData()) != 0) {
      error = QStringLiteral("文件无法替换：") + target_path(relative) + reason();
      return false;
    }
    placed_ << relative;
    return true;
  }

  bool set_folder_mode(const QString& folder, int mode, QString& error) {
    const QString path = target_path(folder);
    struct stat old {};
    // A link to a folder elsewhere is not ours to change.
    if (::lstat(native(path).constData(), &old) != 0 || !S_ISDIR(old.st_mode)) return true;
    if (::chmod(native(path).constData(), static_cast<mode_t>(mode)) != 0) {
      error = QStringLiteral("文件夹权限无法设置：") + path + reason();
      return false;
    }
    old_modes_.emplace_back(folder, old.st_mode & 07777);
    return true;
  }

  void commit() { QDir(backup_).removeRecursively(); }

  // Takes every change back; the paths that could not be put back, empty when all were.
  QStringList undo() {
    QStringList left;
    for (auto it = old_modes_.rbegin(); it != old_modes_.rend(); ++it)
      if (::chmod(native(target_path(it->first)).constData(), it->second) != 0) left << it->first;
    const QSet<QString> replaced(set_aside_.begin(), set_aside_.end());
    for (auto it = placed_.rbegin(); it != placed_.rend(); ++it)
      if (!replaced.contains(*it) && ::unlink(native(target_path(*it)).constData()) != 0) left << *it;
    for (auto it = set_aside_.rbegin(); it != set_aside_.rend(); ++it)
      if (::rename(native(backup_path(*it)).constData(), native(target_path(*it)).constData()) != 0) left << *it;
    for (auto it = created_folders_.rbegin(); it != created_folders_.rend(); ++it)
      if (::rmdir(native(target_path(*it)).constData()) != 0) left << *it;
    // The replaced files stay where they are when some could not go back.
    if (!backup_.isEmpty() && left.isEmpty()) QDir(backup_).removeRecursively();
    return left;
  }

  QString backup_folder() const { return backup_; }

 private:
  QString target_;
  QString backup_;
  QStringList created_folders_;  // outermost first
  QStringList set_aside_;        // now in the backup folder under the same relative path
  QStringList placed_;
  std::vector<std::pair<QString, mode_t>> old_modes_;
};

// Items named more than once: the last copy was staged, so each path counts once.
std::vector<StagedItem> files_of(const std::vector<StagedItem>& items) {
  std::vector<StagedItem> files;
  QSet<QString> seen;
  for (const StagedItem& item : items)
    if (!item.directory && !seen.contains(item.path)) {
      seen.insert(item.path);
      files.push_back(item);
    }
  return files;
}

QStringList folders_needed(const std::vector<StagedItem>& items) {
  QStringList folders;
  QSet<QString> seen;
  const auto add = [&](const QString& folder) {
    if (seen.contains(folder)) return;
    seen.insert(folder);
    folders << folder;
  };
  for (const StagedItem& item : items) {
    for (const QString& folder : zip_entry::ancestors(item.path)) add(folder);
    if (item.directory) add(item.path);
  }
  return folders;
}

QStringList folders_receiving(const std::vector<StagedItem>& files) {
  QStringList folders;
  for (const StagedItem& file : files)
    if (const QString folder = parent_of(file.path); !folders.contains(folder)) folders << folder;
  return folders;
}

}  // namespace

bool install_staged(const std::vector<StagedItem>& items, const QString& staging, const QString& target,
                    QString& error) {
  const std::vector<StagedItem> files = files_of(items);
  Journal journal(target);
  const auto staged = [&](const QString& relative) { return joined(staging, relative); };
  const auto changes = [&] {
    if (!journal.make_folders(folders_needed(items), error) || !journal.try_writing(folders_receiving(files), error) ||
        !journal.make_backup_folder(error))
      return false;
    for (const StagedItem& file : files)
      if (!journal.set_aside(file.path, staged(file.path), file.unix_mode == 0, error)) return false;
    for (const StagedItem& file : files)
      if (!journal.place(file.path, staged(file.path), error)) return false;
    // Last, so that a folder made read-only by its mode has already received its files.
    for (const StagedItem& item : items)
      if (item.directory && item.unix_mode && !journal.set_folder_mode(item.path, item.unix_mode, error))
        return false;
    return true;
  };
  if (changes()) {
    journal.commit();
    return true;
  }
  if (const QStringList left = journal.undo(); !left.isEmpty())
    error += QStringLiteral("；无法恢复：") + left.join(QStringLiteral("、")) + QStringLiteral("，原文件保存在：") +
             journal.backup_folder();
  return false;
}
