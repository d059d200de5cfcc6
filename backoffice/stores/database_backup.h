#pragma once
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

#include "core/database/db.h"

class QProcess;

// Backups of the whole shop database as SQL dump files in the data folder, written with
// mariadb-dump and loaded back with the mariadb client. The password goes to the tools in an
// option file only its owner can read, never on their command line (which `ps` shows). The dumps
// hold every account's password: they are written 0600 in a folder made 0700.

// What a backup or a restore did: ok, or the cashier's failure text; the file concerned
// (the backup written, or the safety copy taken before a restore).
struct MaintenanceResult {
  bool ok = false;
  QString message;
  QString file;
};

// The connection values of the shop's database as the program connects (host of ip.ini).
db::ConnectParams shop_database_params();

// "<run folder>/data".
QString backup_folder();

// The backups in the folder (every *.sql, letter case ignored), full paths, by name (which is by
// time, as the names are the date and time).
QStringList list_backups(const QString& folder);

// The caption of a backup in the list: its file name up to the first ".sql" (letter case ignored).
QString backup_caption(const QString& path);

// True when the file ends with the line mariadb-dump writes last ("-- Dump completed on ..."):
// a dump cut short lacks it. Reads only the end of the file.
bool is_complete_dump(const QString& path);

// One backup or restore. The tools run as child processes watched through their signals, so the
// thread that starts a task goes on serving its events: the window never waits on a tool. A tool
// that shows no progress (bytes written by the dump, bytes taken by the client) for the stall
// time-out is ended, like one the operator cancels; a dump's partial file is removed.
//
// A restore takes a safety dump of the current data first and marks the folder while it loads
// (restore_marker_path); the mark goes only when the load completed, so a restore cut off by a
// killed program or a lost server is found at the next start (interrupted_restore).
class MaintenanceTask : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDefaultStallMs = 30000;
  // A load reads nothing while the server runs one long statement (an index built on a large
  // table): it is given longer before it is taken for stalled.
  static constexpr int kDefaultLoadStallMs = 600000;

  // A dump of the database into the folder (made when missing), named by `at` with `name_suffix`
  // before ".sql". It goes to a ".sql.part" file first, renamed only when the tool ended with
  // status 0 and the dump is complete. A file of the same name is replaced.
  static MaintenanceTask* backup(const db::ConnectParams& params, const QString& folder,
                                 const QDateTime& at = QDateTime::currentDateTime(), const QString& name_suffix = {},
                                 QObject* parent = nullptr);
  // A restore as the settings window does it: refused for a dump that is not complete (nothing
  // touched); otherwise a safety dump into `folder` (no restore when it fails), then the load.
  // The result's file is the safety copy, also when the load failed.
  static MaintenanceTask* restore(const db::ConnectParams& params, const QString& file, const QString& folder,
                                  const QDateTime& at = QDateTime::currentDateTime(), QObject* parent = nullptr);
  // Loads one dump as it is; when `folder` is given, its restore mark goes once the load completed
  // (bringing back the safety copy of an interrupted restore).
  static MaintenanceTask* load(const db::ConnectParams& params, const QString& file, const QString& folder = {},
                               QObject* parent = nullptr);

  // Ends a tool still running and removes its partial file.
  ~MaintenanceTask() override;

  // Milliseconds without progress before the tool is ended, for every step; without it, the
  // default below, or 30 s for a dump and 10 minutes for a load.
  void set_stall_timeout_ms(int ms) { stall_ms_ = ms; }
  // The same for every task made from now on (tests, whose tasks the pages make); 0: none.
  static void set_default_stall_timeout_ms(int ms);
  // Starts the first step; finished() always comes later, from the event loop.
  void start();
  void cancel();
  bool running() const { return running_; }
  const MaintenanceResult& result() const { return result_; }
  // What runs now, for the progress window: "正在备份数据库" ...
  QString stage_text() const;
  // Bytes written (dump) or loaded (restore) by the step running now.
  qint64 bytes() const { return bytes_; }

 signals:
  void progress(qint64 bytes);
  void finished();

 private:
  enum class StepKind { Dump, Load };
  struct Step {
    StepKind kind;
    QString file;  // the dump written or loaded
  };
  enum class Job { Backup, Restore, Load };
  MaintenanceTask(Job job, const db::ConnectParams& params, QObject* parent);

  void next_step();
  void start_dump(const QString& target);
  void start_load(const QString& file);
  // The tool with the option file as its first argument; `input_file` becomes its standard input.
  void start_tool(const QString& tool, const QStringList& arguments, const QString& input_file = {});
  void watch();
  void tool_finished();
  // Ends the step running now (the tool and its partial file) with `why`.
  void stop_step(const QString& why);
  void step_failed(const QString& why);
  void finish(bool ok, const QString& message, const QString& file);
  void end_process();

  Job job_;
  db::ConnectParams params_;
  QString folder_;
  QString safety_copy_;
  std::vector<Step> steps_;
  size_t step_ = 0;
  bool running_ = false;
  bool ended_ = false;
  MaintenanceResult result_;
  int stall_ms_ = 0;  // 0: the default of each step
  int stall_timeout_ms() const;

  class OptionFile;
  std::unique_ptr<OptionFile> options_;
  QProcess* process_ = nullptr;
  QString part_;  // the dump being written
  qint64 bytes_ = 0;
  QTimer watchdog_;
  QElapsedTimer since_progress_;
  QString early_failure_;  // found before any tool ran; reported from the event loop
};

// Runs a task to its end, serving the events of this thread meanwhile, and deletes it.
MaintenanceResult run_to_end(MaintenanceTask* task);

// The same operations, waited for (tests and benches).
MaintenanceResult run_mysqldump(const db::ConnectParams& params, const QString& folder,
                                const QDateTime& at = QDateTime::currentDateTime(),
                                const QString& name_suffix = {});
MaintenanceResult run_mysql_restore(const db::ConnectParams& params, const QString& file);
MaintenanceResult restore_backup(const db::ConnectParams& params, const QString& file, const QString& folder,
                                 const QDateTime& at = QDateTime::currentDateTime());

// The mark a restore leaves in the backup folder while it loads: the safety copy's path.
QString restore_marker_path(const QString& folder);
// The safety copy of a restore that did not complete, when the folder holds its mark.
std::optional<QString> interrupted_restore(const QString& folder);
// Drops the mark (the operator chose to keep the database as it is).
void forget_interrupted_restore(const QString& folder);

// The name part a safety copy gets before ".sql".
inline const char* const kSafetyCopySuffix = "还原前";

// The messages shown for these operations.
inline const char* const kBackupDoneMessage = "备份成功，数据库文件保存到，运行文件目录下的data文件夹";
inline const char* const kRestoreDoneMessage = "恢复数据库成功";
inline const char* const kRestoreFailedMessage = "恢复失败";
inline const char* const kBackupCancelledMessage = "备份已取消，未完成的文件已删除";
