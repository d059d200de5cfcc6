#include "staged_install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

QStringList ancestors(const QString& path) {
  QStringList out;
  for (qsizetype i = path.indexOf('/'); i >= 0; i = path.indexOf('/', i + 1)) out << path.left(i);
  return out;
}

namespace {

std::atomic<int> g_cut_after{-1};

}  // namespace

void set_install_cut_after(int moved_files) { g_cut_after = moved_files; }

namespace {

constexpr char kJournalHeader[] = "buffetpos-install 1";
constexpr char kBackupPattern[] = ".update-old-XXXXXX";
constexpr char kProbePattern[] = ".update-probe-XXXXXX";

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

bool exists(const QString& path) {
  struct stat st {};
  return ::lstat(native(path).constData(), &st) == 0;
}

void sync_folder(const QString& folder) {
  const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Everything an installation will touch, written before its first change. Whether each file
// is still staged, set aside or placed is read from the folders themselves, so the same steps
// can be run again after any interruption.
struct Plan {
  QString staging;  // folder names inside the target
  QString backup;
  std::vector<std::pair<QString, int>> files;  // relative path, mode to apply (0: keep the old one)
  QStringList new_folders;                     // outermost first
  struct FolderMode {
    QString path;
    int mode;
    int old_mode;  // -1: the folder is new
  };
  std::vector<FolderMode> folder_modes;
};

QByteArray encoded(const QString& path) { return path.toUtf8().toPercentEncoding(); }
QString decoded(const QByteArray& text) { return QString::fromUtf8(QByteArray::fromPercentEncoding(text)); }

bool write_journal(const QString& target, const Plan& plan, QString& error) {
  QByteArray text = QByteArray(kJournalHeader) + "\n";
  text += "staging " + encoded(plan.staging) + "\nbackup " + encoded(plan.backup) + "\n";
  for (const auto& [path, mode] : plan.files) text += "file " + QByteArray::number(mode) + " " + encoded(path) + "\n";
  for (const QString& folder : plan.new_folders) text += "folder " + encoded(folder) + "\n";
  for (const auto& m : plan.folder_modes)
    text += "mode " + QByteArray::number(m.mode) + " " + QByteArray::number(m.old_mode) + " " + encoded(m.path) + "\n";
  text += "end\n";
  const QString path = joined(target, kInstallJournal);
  const QString temporary = path + ".tmp";
  const int fd = ::open(native(temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size() &&
            ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  ok = ok && ::rename(native(temporary).constData(), native(path).constData()) == 0;
  if (!ok) {
    error = QStringLiteral("安装记录无法写入：") + path + reason();
    ::unlink(native(temporary).constData());
    return false;
  }
  sync_folder(target);
  return true;
}

// Written whole and renamed into place, so a journal is complete or absent; anything else
// was not written by us and is left alone.
std::optional<Plan> read_journal(const QString& target) {
  QFile f(joined(target, kInstallJournal));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QList<QByteArray> lines = f.readAll().split('\n');
  if (lines.value(0) != kJournalHeader || !lines.contains("end")) return std::nullopt;
  Plan plan;
  for (const QByteArray& line : lines) {
    const QList<QByteArray> w = line.split(' ');
    const auto safe = [](const QString& p) { return !p.isEmpty() && !p.startsWith('/') && !p.split('/').contains(".."); };
    if (w.size() == 2 && w[0] == "staging") plan.staging = decoded(w[1]);
    else if (w.size() == 2 && w[0] == "backup") plan.backup = decoded(w[1]);
    else if (w.size() == 3 && w[0] == "file") plan.files.emplace_back(decoded(w[2]), w[1].toInt());
    else if (w.size() == 2 && w[0] == "folder") plan.new_folders << decoded(w[1]);
    else if (w.size() == 4 && w[0] == "mode") plan.folder_modes.push_back({decoded(w[3]), w[1].toInt(), w[2].toInt()});
    else continue;
    if (!safe(decoded(w.last()))) return std::nullopt;
  }
  if (!plan.staging.startsWith(".update-staging-") || !plan.backup.startsWith(".update-old-")) return std::nullopt;
  return plan;
}

// The steps of an installation, each one done only where the folders show it is not done yet.
class Steps {
 public:
  Steps(QString target, const Plan& plan) : target_(std::move(target)), plan_(plan), kill_after_(g_cut_after) {}
  void without_test_stop() { kill_after_ = -1; }

  QString target(const QString& relative) const { return joined(target_, relative); }
  QString staged(const QString& relative) const { return joined(target(plan_.staging), relative); }
  QString aside(const QString& relative) const { return joined(target(plan_.backup), relative); }

  bool make_folders(QString& error) const {
    for (const QString& folder : plan_.new_folders) {
      if (exists(target(folder))) continue;
      // chmod as well: the umask the installer was started with decides nothing.
      if (::mkdir(native(target(folder)).constData(), kFolderMode) != 0 ||
          ::chmod(native(target(folder)).constData(), kFolderMode) != 0) {
        error = QStringLiteral("文件夹无法创建：") + target(folder) + reason();
        return false;
      }
    }
    return true;
  }

  // A file made and removed again in each folder: the rights that count are the ones in force.
  bool try_writing(QString& error) const {
    QSet<QString> tried;
    for (const auto& file : plan_.files) {
      const QString folder = parent_of(file.first);
      if (tried.contains(folder)) continue;
      tried.insert(folder);
      QByteArray probe = native(joined(target(folder), kProbePattern));
      const int fd = ::mkstemp(probe.data());
      if (fd < 0) {
        error = QStringLiteral("文件夹无法写入：") + target(folder) + reason();
        return false;
      }
      ::close(fd);
      ::unlink(probe.constData());
    }
    return true;
  }

  // Every file still staged whose old one is still in place is moved aside first, so that no
  // new file is placed while a later old one might still refuse to move.
  bool set_aside(QString& error) {
    for (const auto& [relative, mode] : plan_.files) {
      struct stat old {};
      if (!exists(staged(relative)) || exists(aside(relative)) ||
          ::lstat(native(target(relative)).constData(), &old) != 0)
        continue;
      // An archive without Unix modes keeps the executable bit of the file it replaces (an
      // executable stays one), never its other bits.
      if (mode == 0 && S_ISREG(old.st_mode))
        ::chmod(native(staged(relative)).constData(), old.st_mode & 0111 ? kExecutableMode : kPlainMode);
      if (!QDir().mkpath(aside(parent_of(relative))) ||
          ::rename(native(target(relative)).constData(), native(aside(relative)).constData()) != 0) {
        error = QStringLiteral("文件无法替换：") + target(relative) + reason();
        return false;
      }
      moved();
    }
    return true;
  }

  bool place(QString& error) {
    for (const auto& file : plan_.files) {
      const QString& relative = file.first;
      if (!exists(staged(relative))) continue;
      if (::rename(native(staged(relative)).constData(), native(target(relative)).constData()) != 0) {
        error = QStringLiteral("文件无法替换：") + target(relative) + reason();
        return false;
      }
      moved();
    }
    return true;
  }

  // Last, so that a folder made read-only by its mode has already received its files.
  bool set_folder_modes(QString& error) const {
    for (const auto& m : plan_.folder_modes) {
      struct stat st {};
      // A link to a folder elsewhere is not ours to change.
      if (::lstat(native(target(m.path)).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      if (::chmod(native(target(m.path)).constData(), static_cast<mode_t>(m.mode)) != 0) {
        error = QStringLiteral("文件夹权限无法设置：") + target(m.path) + reason();
        return false;
      }
    }
    return true;
  }

  // Takes every change back; the paths that could not be put back, empty when all were. A placed
  // file (no longer staged) goes back into the staging folder, so undoing again finds it undone.
  QStringList undo() const {
    QStringList left;
    for (auto it = plan_.folder_modes.rbegin(); it != plan_.folder_modes.rend(); ++it) {
      struct stat st {};
      if (it->old_mode < 0 || ::lstat(native(target(it->path)).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
          static_cast<int>(st.st_mode & 07777) == it->old_mode)
        continue;
      if (::chmod(native(target(it->path)).constData(), static_cast<mode_t>(it->old_mode)) != 0) left << it->path;
    }
    for (auto it = plan_.files.rbegin(); it != plan_.files.rend(); ++it) {
      const QString& relative = it->first;
      if (!exists(staged(relative)) && exists(target(relative)) &&
          (!QDir().mkpath(staged(parent_of(relative))) ||
           ::rename(native(target(relative)).constData(), native(staged(relative)).constData()) != 0)) {
        left << relative;
        continue;
      }
      if (exists(aside(relative)) &&
          ::rename(native(aside(relative)).constData(), native(target(relative)).constData()) != 0)
        left << relative;
    }
    for (auto it = plan_.new_folders.rbegin(); it != plan_.new_folders.rend(); ++it)
      if (exists(target(*it)) && ::rmdir(native(target(*it)).constData()) != 0) left << *it;
    return left;
  }

  // The end of an installation either way. The journal goes first: a journal outliving part of
  // the aside or staging folder would have the next start finish or undo with files missing. What
  // a cut-off removal leaves is swept as leftovers then.
  void finish() const {
    ::unlink(native(target(kInstallJournal)).constData());
    sync_folder(target_);
    QDir(target(plan_.backup)).removeRecursively();
    QDir(target(plan_.staging)).removeRecursively();
  }

  bool forward(QString& error, bool probe_first) {
    return make_folders(error) && (!probe_first || try_writing(error)) && set_aside(error) && place(error) &&
           set_folder_modes(error);
  }

 private:
  void moved() {
    if (kill_after_ >= 0 && ++moved_ >= kill_after_) ::kill(::getpid(), SIGKILL);
  }

  QString target_;
  const Plan& plan_;
  int kill_after_ = -1;
  int moved_ = 0;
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
    for (const QString& folder : ancestors(item.path)) add(folder);
    if (item.directory) add(item.path);
  }
  return folders;
}

// What an installation will do, checked against the folder as it is now.
bool make_plan(const std::vector<StagedItem>& items, const QString& staging, const QString& target, Plan& plan,
               QString& error) {
  plan.staging = QDir(target).relativeFilePath(staging);
  for (const StagedItem& file : files_of(items)) plan.files.emplace_back(file.path, file.unix_mode);
  for (const QString& folder : folders_needed(items)) {
    struct stat st {};
    const QString path = joined(target, folder);
    if (::stat(native(path).constData(), &st) != 0) {
      plan.new_folders << folder;
    } else if (!S_ISDIR(st.st_mode)) {
      error = QStringLiteral("不是文件夹：") + path;
      return false;
    }
  }
  for (const StagedItem& item : items) {
    if (!item.directory || !item.unix_mode) continue;
    struct stat st {};
    const bool old = ::lstat(native(joined(target, item.path)).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    plan.folder_modes.push_back({item.path, item.unix_mode, old ? static_cast<int>(st.st_mode & 07777) : -1});
  }
  QByteArray backup = native(joined(target, kBackupPattern));
  if (!::mkdtemp(backup.data())) {
    error = QStringLiteral("临时文件夹无法创建：") + target + reason();
    return false;
  }
  plan.backup = QFileInfo(QFile::decodeName(backup)).fileName();
  return true;
}

bool is_leftover(const QString& name) {
  return name.startsWith(QStringLiteral(".update-staging-")) || name.startsWith(QStringLiteral(".update-old-")) ||
         name.startsWith(QStringLiteral(".update-probe-")) || name == QString(kInstallJournal) + ".tmp";
}

}  // namespace

InstallLock::InstallLock(const QString& folder, bool wait) {
  fd_ = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

InstallLock::~InstallLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool install_staged(const std::vector<StagedItem>& items, const QString& staging, const QString& target,
                    QString& error) {
  Plan plan;
  if (!make_plan(items, staging, target, plan, error)) return false;
  if (!write_journal(target, plan, error)) {
    QDir(joined(target, plan.backup)).removeRecursively();
    return false;
  }
  Steps steps(target, plan);
  if (steps.forward(error, true)) {
    steps.finish();
    return true;
  }
  steps.without_test_stop();
  if (const QStringList left = steps.undo(); !left.isEmpty()) {
    // The journal stays: the next start tries again to finish or undo.
    error += QStringLiteral("；无法恢复：") + left.join(QStringLiteral("、")) + QStringLiteral("，原文件保存在：") +
             joined(target, plan.backup);
    return false;
  }
  steps.finish();
  return false;
}

InstallRecovery recover_interrupted_install(const QString& folder) {
  const InstallLock lock(folder, false);
  if (!lock.held()) return {InstallRecovery::Outcome::Busy, {}};
  return recover_interrupted_install_locked(folder);
}

InstallRecovery recover_interrupted_install_locked(const QString& folder) {
  InstallRecovery r;
  bool journal_left = false;
  if (exists(joined(folder, kInstallJournal))) {
    const std::optional<Plan> plan = read_journal(folder);
    if (!plan) {
      r.outcome = InstallRecovery::Outcome::Failed;
      r.message = QStringLiteral("上次升级中断，安装记录无法读取：") + joined(folder, kInstallJournal);
      return r;
    }
    Steps steps(folder, *plan);
    steps.without_test_stop();
    QString error;
    if (steps.forward(error, false)) {
      steps.finish();
      r.outcome = InstallRecovery::Outcome::Completed;
      r.message = QStringLiteral("上次升级中断，已完成安装。");
    } else if (const QStringList left = steps.undo(); left.isEmpty()) {
      steps.finish();
      r.outcome = InstallRecovery::Outcome::RolledBack;
      r.message = QStringLiteral("上次升级中断且无法完成（") + error + QStringLiteral("），已恢复为原来的版本。");
    } else {
      journal_left = true;
      r.outcome = InstallRecovery::Outcome::Failed;
      r.message = QStringLiteral("上次升级中断，无法完成也无法恢复（") + error + QStringLiteral("）：") +
                  left.join(QStringLiteral("、")) + QStringLiteral("。请重新安装程序。");
    }
  }
  if (!journal_left) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      if (!is_leftover(name)) continue;
      const QString path = dir.filePath(name);
      if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) QDir(path).removeRecursively();
      else QFile::remove(path);
    }
  }
  return r;
}
