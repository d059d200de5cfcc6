/*
 * Backs up, loads or restores the database by running its dump and client tools as child
 * processes. A restore is a safety dump followed by a load. A MaintenanceTask runs its steps one
 * after another. Each tool gets its connection values from a private option file, and a timer
 * watches the bytes it has done, stopping it after a stall. A global counter lets only one task
 * run at a time. During a restore's load, a marker file tells a later start that the load may have
 * been cut off. The run_ helpers wait for a task in a local event loop.
 */
#include "backoffice/stores/database_backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "core/database/schema_upgrade.h"
#include "helpers.h"
#include "ini_file.h"

namespace {

constexpr const char* kDumpTool = "mariadb-dump";
constexpr const char* kClientTool = "mariadb";
// is_complete_dump looks for this text at the start of a dump's last line.
constexpr const char* kCompletionLine = "-- Dump completed";
// Lies in the backup folder during a restore's load and holds the safety copy's path.
constexpr const char* kMarkerName = ".restore-running";
// Seconds: a server that does not answer fails the client quickly (the dump tool has no such
// option; the stall time-out ends it).
constexpr int kConnectTimeout = 5;
constexpr int kWatchIntervalMs = 200;

// Zero means no override. set_default_stall_timeout_ms sets it for tasks made afterwards, since
// only the constructor reads it.
std::atomic<int> g_default_stall_ms{0};

// Only one dump or restore at a time: a restore must never read a dump still being written.
int g_running_tasks = 0;

// Paths in the file system's encoding, for the POSIX calls below.
QByteArray native(const QString& path) { return QFile::encodeName(path); }

// An option-file value in double quotes; the reader unescapes backslashes and line ends.
QString option_value(const QString& value) {
  QString v = value;
  // Backslashes are doubled first; otherwise the backslashes added for line ends would be doubled
  // too. For example, a password a\b becomes "a\\b".
  v.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r");
  return "\"" + v + "\"";
}

// The folder of the dumps, readable by the owner only (also when it was made before).
bool make_private_folder(const QString& folder) {
  // chmod runs even when mkpath finds the folder already there, so an older, wider folder is
  // narrowed too.
  return QDir().mkpath(folder) && ::chmod(native(folder).constData(), 0700) == 0;
}

// An empty file only the owner may read, made before any byte of a dump goes into it.
bool make_private_file(const QString& path) {
  // open's mode applies only when it creates the file, so fchmod also narrows a file that already
  // existed. O_TRUNC empties it.
  const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  return ok;
}

bool write_private_file(const QString& path, const QByteArray& bytes) {
  if (!make_private_file(path)) return false;
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// How far the client has read its standard input (the dump): the offset of its descriptor 0.
qint64 input_offset(qint64 pid) {
  // Linux's /proc. Gives -1 when the file cannot be read or has no pos line; a line "pos: 4096"
  // gives 4096.
  QFile info(QStringLiteral("/proc/%1/fdinfo/0").arg(pid));
  if (!info.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : info.readAll().split('\n'))
    if (line.startsWith("pos:")) return line.mid(4).trimmed().toLongLong();
  return -1;
}

}  // namespace

// The connection values for the tools, in a file of a private temporary folder that only the
// owner may read; the folder and the file are removed with this object.
class MaintenanceTask::OptionFile {
 public:
  explicit OptionFile(const db::ConnectParams& p) {
    // Any failure leaves path_ empty, so ok() is false and start_tool fails the step.
    if (!dir_.isValid()) return;
    QFile f(dir_.filePath("client.cnf"));
    // NewOnly refuses a file that is already there; the file is made readable and writable by the
    // owner only.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return;
    const QString host = p.host.isEmpty() ? QStringLiteral("127.0.0.1") : p.host;
    const QString text = "[client]\nuser=" + option_value(p.user) + "\npassword=" + option_value(p.password) +
                         "\nhost=" + option_value(host) + "\nport=" + QString::number(p.port) +
                         "\nprotocol=TCP\n[mysql]\nconnect-timeout=" + QString::number(kConnectTimeout) + "\n";
    const QByteArray bytes = text.toUtf8();
    if (f.write(bytes) == bytes.size() && f.flush()) path_ = f.fileName();
  }
  bool ok() const { return !path_.isEmpty(); }
  // Must be the tool's first argument.
  QString argument() const { return "--defaults-file=" + path_; }

 private:
  QTemporaryDir dir_;
  QString path_;
};

void MaintenanceTask::set_default_stall_timeout_ms(int ms) { g_default_stall_ms = ms; }

MaintenanceTask::MaintenanceTask(Job job, const db::ConnectParams& params, QObject* parent)
    : QObject(parent), job_(job), params_(params) {
  if (const int stall = g_default_stall_ms; stall > 0) stall_ms_ = stall;
  watchdog_.setInterval(kWatchIntervalMs);
  connect(&watchdog_, &QTimer::timeout, this, &MaintenanceTask::watch);
}

MaintenanceTask* MaintenanceTask::backup(const db::ConnectParams& params, const QString& folder, const QDateTime& at,
                                         const QString& name_suffix, QObject* parent) {
  auto* task = new MaintenanceTask(Job::Backup, params, parent);
  task->folder_ = folder;
  // Only one step. On success, finish reports this file as steps_.front().
  task->steps_.push_back({StepKind::Dump, QDir(folder).filePath(format_local_time(1, at) + name_suffix + ".sql")});
  return task;
}

MaintenanceTask* MaintenanceTask::restore(const db::ConnectParams& params, const QString& file, const QString& folder,
                                          const QDateTime& at, QObject* parent) {
  auto* task = new MaintenanceTask(Job::Restore, params, parent);
  task->folder_ = folder;
  task->safety_copy_ =
      QDir(folder).filePath(format_local_time(1, at) + QString::fromUtf8(kSafetyCopySuffix) + ".sql");
  const QString failed = QString::fromUtf8(kRestoreFailedMessage);
  // Early failures are only recorded here. start reports them, and the steps are set all the same.
  if (!QFileInfo(file).isFile())
    task->early_failure_ = failed + "：找不到文件 " + file;
  else if (!is_complete_dump(file))
    task->early_failure_ = failed + "：备份文件不完整，数据库没有改动";
  // The dump comes first, so the database is changed only once a safety copy exists.
  task->steps_ = {{StepKind::Dump, task->safety_copy_}, {StepKind::Load, file}};
  return task;
}

MaintenanceTask* MaintenanceTask::load(const db::ConnectParams& params, const QString& file, const QString& folder,
                                       QObject* parent) {
  auto* task = new MaintenanceTask(Job::Load, params, parent);
  task->folder_ = folder;
  if (!QFileInfo(file).isFile()) task->early_failure_ = QString::fromUtf8(kRestoreFailedMessage) + "：找不到文件 " + file;
  task->steps_.push_back({StepKind::Load, file});
  return task;
}

MaintenanceTask::~MaintenanceTask() {
  // The program ends with the tool still running: a restore's mark stays for the next start.
  if (running_) {
    end_process();
    if (!part_.isEmpty()) QFile::remove(part_);
    --g_running_tasks;
  }
}

QString MaintenanceTask::stage_text() const {
  // Empty once every step is done.
  if (step_ >= steps_.size()) return {};
  if (steps_[step_].kind == StepKind::Load) return QStringLiteral("正在还原数据库");
  return job_ == Job::Restore ? QStringLiteral("正在备份还原前的数据") : QStringLiteral("正在备份数据库");
}

void MaintenanceTask::start() {
  if (running_ || ended_) return;
  // Checked in start, not in the factories, so a task made while another runs can still start once
  // that one ends.
  if (early_failure_.isEmpty() && g_running_tasks > 0)
    early_failure_ = (job_ == Job::Backup ? QStringLiteral("备份失败：") : QString::fromUtf8(kRestoreFailedMessage) + "：") +
                     QStringLiteral("另一个备份或恢复正在进行");
  if (!early_failure_.isEmpty()) {
    ended_ = true;
    // Sent from the event loop rather than inside start. run_to_end calls start before exec, and a
    // quit sent before exec would leave its loop waiting.
    QTimer::singleShot(0, this, [this] {
      result_ = {false, early_failure_, {}};
      emit finished();
    });
    return;
  }
  running_ = true;
  ++g_running_tasks;
  step_ = 0;
  QTimer::singleShot(0, this, [this] {
    // A cancel may come before this queued call; it then finds running_ false.
    if (running_) next_step();
  });
}

void MaintenanceTask::next_step() {
  if (step_ >= steps_.size()) {
    // A backup reports its dump file. Restore reports safety_copy_, which stays empty for a load.
    if (job_ == Job::Backup) return finish(true, QString::fromUtf8(kBackupDoneMessage), steps_.front().file);
    return finish(true, QString::fromUtf8(kRestoreDoneMessage), safety_copy_);
  }
  const Step& step = steps_[step_];
  // The count restarts for each step, so watch measures only this step's bytes.
  bytes_ = 0;
  emit progress(0);
  if (step.kind == StepKind::Dump) return start_dump(step.file);
  // From here on the database may be half restored until the load completes.
  if (job_ == Job::Restore && !write_private_file(restore_marker_path(folder_), safety_copy_.toUtf8()))
    return step_failed(QStringLiteral("无法写入文件 ") + restore_marker_path(folder_));
  start_load(step.file);
}

void MaintenanceTask::start_dump(const QString& target) {
  const QString folder = QFileInfo(target).path();
  if (!make_private_folder(folder)) return step_failed(QStringLiteral("无法创建文件夹 ") + folder);
  // The dump goes to .part and is renamed in tool_finished only after it proves complete, so a
  // cut-off dump never stands under the final name.
  part_ = target + ".part";
  if (!make_private_file(part_)) {
    part_.clear();
    return step_failed(QStringLiteral("无法写入文件 ") + target + ".part");
  }
  start_tool(kDumpTool,
             {"--single-transaction", "--default-character-set=utf8mb4", "--result-file=" + part_, params_.database});
}

void MaintenanceTask::start_load(const QString& file) {
  // The dump file is fed to the client as its standard input.
  start_tool(kClientTool, {"--default-character-set=utf8mb4", params_.database}, file);
}

void MaintenanceTask::start_tool(const QString& tool, const QStringList& arguments, const QString& input_file) {
  // A new option file for each tool run; end_process drops it, and its temporary folder goes with
  // it.
  options_ = std::make_unique<OptionFile>(params_);
  if (!options_->ok()) return step_failed(QStringLiteral("无法写入临时的连接设置文件"));
  const QString program = QStandardPaths::findExecutable(tool);
  if (program.isEmpty()) return step_failed(QStringLiteral("找不到程序 ") + tool);
  process_ = new QProcess(this);
  process_->setProgram(program);
  process_->setArguments(QStringList{options_->argument()} + arguments);
  if (!input_file.isEmpty()) process_->setStandardInputFile(input_file);
  // Standard output is thrown away, while standard error stays for tool_finished's message.
  process_->setStandardOutputFile(QProcess::nullDevice());
  connect(process_, &QProcess::finished, this, &MaintenanceTask::tool_finished);
  // Only a failure to start ends the step here; other errors are left to tool_finished.
  connect(process_, &QProcess::errorOccurred, this, [this, tool](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) step_failed(QStringLiteral("无法启动程序 ") + tool + "：" + process_->errorString());
  });
  since_progress_.start();
  watchdog_.start();
  process_->start();
}

void MaintenanceTask::watch() {
  if (!running_ || !process_) return;
  qint64 now = bytes_;
  // A dump's progress is the size of .part. A load's progress is the client's input offset, never
  // taken below the last value, so an offset of -1 counts as no progress.
  if (steps_[step_].kind == StepKind::Dump) now = QFileInfo(part_).size();
  else if (const qint64 pid = process_->processId(); pid > 0) now = std::max<qint64>(input_offset(pid), bytes_);
  if (now != bytes_) {
    bytes_ = now;
    since_progress_.restart();
    emit progress(bytes_);
    return;
  }
  const int stall = stall_timeout_ms();
  // The message names whole seconds, at least 1. For example, 30000 ms shows 30 and 500 ms shows
  // 1.
  if (since_progress_.elapsed() >= stall)
    stop_step(QStringLiteral("数据库服务器 %1 秒没有响应，已停止").arg(std::max(1, stall / 1000)));
}

int MaintenanceTask::stall_timeout_ms() const {
  if (stall_ms_ > 0) return stall_ms_;
  // A positive stall_ms_ wins; otherwise a load and a dump each have their own default.
  return steps_[step_].kind == StepKind::Load ? kDefaultLoadStallMs : kDefaultStallMs;
}

void MaintenanceTask::cancel() {
  // An empty reason tells stop_step that the operator cancelled.
  if (running_) stop_step({});
}

void MaintenanceTask::end_process() {
  watchdog_.stop();
  options_.reset();
  if (!process_) return;
  QProcess* p = process_;
  process_ = nullptr;
  // Disconnected before the kill, so the killed process's finished signal never reaches
  // tool_finished.
  p->disconnect(this);
  if (p->state() != QProcess::NotRunning) {
    p->kill();
    p->waitForFinished(2000);  // a killed process is gone at once
  }
  // Deleted later, since this may run inside one of the process's own signals.
  p->deleteLater();
}

void MaintenanceTask::tool_finished() {
  // Null when end_process has already run for a stop or a failure.
  if (!process_) return;
  const bool crashed = process_->exitStatus() != QProcess::NormalExit;
  const int code = process_->exitCode();
  // Read before end_process, which drops the process.
  const QString errors = QString::fromLocal8Bit(process_->readAllStandardError()).trimmed();
  const StepKind kind = steps_[step_].kind;
  const QString tool = kind == StepKind::Dump ? kDumpTool : kClientTool;
  end_process();
  QString problem;
  if (crashed || code != 0)
    problem = !errors.isEmpty() ? errors : crashed ? tool + " 异常结束" : tool + " 退出码 " + QString::number(code);
  if (kind == StepKind::Dump && problem.isEmpty()) {
    const QString target = steps_[step_].file;
    // An empty dump, or one without the completion line, fails even with exit code 0.
    if (QFileInfo(part_).size() == 0 || !is_complete_dump(part_))
      problem = QStringLiteral("备份文件不完整");
    else if (QFile::exists(target) && !QFile::remove(target))
      problem = QStringLiteral("无法替换已有的文件 ") + target;
    else if (!QFile::rename(part_, target))
      problem = QStringLiteral("无法写入文件 ") + target;
    else
      part_.clear();
  }
  if (!problem.isEmpty()) return step_failed(problem);
  // The marker is removed only after a load that ended well.
  if (kind == StepKind::Load && !folder_.isEmpty()) forget_interrupted_restore(folder_);
  ++step_;
  next_step();
}

void MaintenanceTask::stop_step(const QString& why) {
  end_process();
  const bool removed = !part_.isEmpty() && QFile::remove(part_);
  const bool loading = steps_[step_].kind == StepKind::Load;
  // Used only when the cancel comes during a restore's load.
  const QString safety = "\r\n还原前的数据已备份为：" + backup_caption(safety_copy_);
  part_.clear();
  if (why.isEmpty()) {  // cancelled by the operator
    if (job_ == Job::Backup) return finish(false, QString::fromUtf8(kBackupCancelledMessage), {});
    if (job_ == Job::Load) return finish(false, QStringLiteral("恢复已取消，数据库可能只还原了一部分"), {});
    // A cancel during the safety dump leaves the database untouched.
    if (!loading) return finish(false, QStringLiteral("恢复已取消，数据库没有改动"), {});
    return finish(false, QStringLiteral("恢复已取消，数据库可能只还原了一部分") + safety, safety_copy_);
  }
  step_failed(why + (removed ? QStringLiteral("，未完成的文件已删除") : QString()));
}

void MaintenanceTask::step_failed(const QString& why) {
  end_process();
  if (!part_.isEmpty()) QFile::remove(part_);
  part_.clear();
  const QString failed = QString::fromUtf8(kRestoreFailedMessage) + "：";
  if (job_ == Job::Backup) return finish(false, QStringLiteral("备份失败：") + why, {});
  if (job_ == Job::Load) return finish(false, failed + why, {});
  // The safety dump failed, so the load never began.
  if (steps_[step_].kind == StepKind::Dump)
    return finish(false, failed + "还原前的安全备份没有成功，数据库没有改动（备份失败：" + why + "）", {});
  finish(false, failed + why + "\r\n还原前的数据已备份为：" + backup_caption(safety_copy_), safety_copy_);
}

void MaintenanceTask::finish(bool ok, const QString& message, const QString& file) {
  end_process();
  // Only a task that start counted gives its place back; early failures never took one.
  if (running_) --g_running_tasks;
  running_ = false;
  ended_ = true;
  result_ = {ok, message, file};
  emit finished();
}

MaintenanceResult run_to_end(MaintenanceTask* task) {
  QEventLoop loop;
  QObject::connect(task, &MaintenanceTask::finished, &loop, &QEventLoop::quit);
  task->start();
  loop.exec();
  MaintenanceResult r = task->result();
  // The task is deleted here, so callers must not keep the pointer.
  delete task;
  return r;
}

db::ConnectParams shop_database_params() {
  return database_params(read_ini_value("配置", "ip", "127.0.0.1", get_current_directory() + "/ip.ini"));
}

QString backup_folder() { return get_current_directory() + "/data"; }

QStringList list_backups(const QString& folder) {
  QDir dir(folder);
  // Name filters ignore letter case unless told otherwise: "x.SQL" is listed too.
  const QStringList names = dir.entryList({"*.sql"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  QStringList paths;
  for (const QString& n : names)
    if (n.endsWith(".sql", Qt::CaseInsensitive)) paths << dir.filePath(n);
  return paths;
}

QString backup_caption(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype at = name.indexOf(".sql", 0, Qt::CaseInsensitive);
  // Cuts at the first .sql. For example, x.SQL gives x, and x.sql.part also gives x.
  return at < 0 ? name : name.left(at);
}

bool is_complete_dump(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // Only the last 256 bytes are read and trimmed, so a trailing line end does not hide the last
  // line.
  constexpr qint64 kTail = 256;
  const qint64 size = f.size();
  // A file shorter than 256 bytes is read from its start.
  if (!f.seek(std::max<qint64>(0, size - kTail))) return false;
  const QByteArray tail = f.read(kTail).trimmed();
  // With no line end in the tail, lastIndexOf gives -1, so the whole tail is taken as one line.
  const qsizetype line_start = tail.lastIndexOf('\n') + 1;
  return tail.mid(line_start).startsWith(kCompletionLine);
}

MaintenanceResult run_mysqldump(const db::ConnectParams& params, const QString& folder, const QDateTime& at,
                                const QString& name_suffix) {
  return run_to_end(MaintenanceTask::backup(params, folder, at, name_suffix));
}

MaintenanceResult run_mysql_restore(const db::ConnectParams& params, const QString& file) {
  // A load makes no safety copy and writes no marker, unlike restore_backup.
  return run_to_end(MaintenanceTask::load(params, file));
}

MaintenanceResult restore_backup(const db::ConnectParams& params, const QString& file, const QString& folder,
                                 const QDateTime& at) {
  return run_to_end(MaintenanceTask::restore(params, file, folder, at));
}

QString restore_marker_path(const QString& folder) { return QDir(folder).filePath(kMarkerName); }

std::optional<QString> interrupted_restore(const QString& folder) {
  QFile f(restore_marker_path(folder));
  // No marker gives nullopt; otherwise the trimmed text, which is the safety copy's path.
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(f.readAll()).trimmed();
}

void forget_interrupted_restore(const QString& folder) { QFile::remove(restore_marker_path(folder)); }
