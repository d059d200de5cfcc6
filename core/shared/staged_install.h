#pragma once
#include <QString>
#include <QStringList>

#include <vector>

// Installing a new version into the run folder, and finishing an installation that was cut off.
// Shared by `update`, which installs, and both programs, which each finish or undo an interrupted
// installation at start before doing anything else.

// The only modes an installation gives (it runs as root: nothing it writes is writable by others).
inline constexpr int kFolderMode = 0755;
inline constexpr int kExecutableMode = 0755;
inline constexpr int kPlainMode = 0644;

// One unpacked archive entry waiting in the staging folder under its relative path.
struct StagedItem {
  QString path;  // relative, "/"-separated, already checked to stay below the target
  bool directory = false;
  // One of the modes above; 0: a file that replaces another takes kExecutableMode when the old
  // one was executable, else kPlainMode (the caller stages it so); a folder is only made kFolderMode when new.
  int unix_mode = 0;
};

// Names the installation uses inside the run folder; all begin with ".update-".
inline constexpr char kStagingPattern[] = ".update-staging-XXXXXX";
inline constexpr char kInstallJournal[] = ".update-journal";

// Held while an installation writes into a folder (from the staging on); a start that finds it
// held leaves the folder alone. The lock is the kernel's, so a killed installer drops it.
class InstallLock {
 public:
  // wait: block until the lock is free; else give up at once when it is held.
  InstallLock(const QString& folder, bool wait);
  ~InstallLock();
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Moves staged entries into the target folder all or nothing. Before the first change a journal
// names every file, folder and mode the installation touches; with it, an installation killed at
// any point is completed by recover_interrupted_install. Replaced files are kept aside until the
// end, so any failure puts back the installation exactly as it was. On failure `error` says why.
// The caller holds the InstallLock of the target.
bool install_staged(const std::vector<StagedItem>& items, const QString& staging, const QString& target,
                    QString& error);

struct InstallRecovery {
  enum class Outcome {
    Nothing,     // no interrupted installation, no leftovers
    Completed,   // an interrupted installation was finished: the new version is in place
    RolledBack,  // it could not be finished and was undone: the old version is in place
    Failed,      // neither worked; the journal stays for the next start, `message` says why
    Busy,        // another process is installing right now
  };
  Outcome outcome = Outcome::Nothing;
  QString message;  // for the operator when an installation was completed, undone or left broken
};

// Finishes (or, failing that, undoes) an installation into `folder` that was cut off, and removes
// the staging, aside and probe leftovers of any earlier run.
InstallRecovery recover_interrupted_install(const QString& folder);
// The same for a caller that already holds the folder's InstallLock.
InstallRecovery recover_interrupted_install_locked(const QString& folder);

// Tests cut this process's next installations short after so many files were moved (set aside or
// placed), as a power cut would: the process kills itself. Negative, as in the programs: never.
void set_install_cut_after(int moved_files);

// The folders a relative path lies in, outermost first ("a", "a/b" for "a/b/c").
QStringList ancestors(const QString& path);
