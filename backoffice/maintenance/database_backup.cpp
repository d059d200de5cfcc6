/*
 * Takes and restores SQL dumps of the shop database by running the mariadb tools as child
 * processes. Each run gets the connection values through a temporary owner-only option file, waits
 * for the tool, and turns its exit state and standard error into a MaintenanceResult. A dump is
 * written to a .part file and renamed into place only after the completion line is found at its
 * end. A restore first checks the dump is complete and takes a safety dump. A file-wide busy flag,
 * claimed by a guard object, refuses a second dump or restore while one runs.
 */
#include "database_backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

#include "database/schema_upgrade.h"
#include "helpers.h"
#include "ini_file.h"

namespace {

constexpr const char* kDumpTool = "mariadb-dump";
constexpr const char* kClientTool = "mariadb";
constexpr const char* kCompletionLine = "-- Dump completed";
// Seconds: a server that does not answer fails the client quickly instead of holding the window
// (the dump tool has no such option).
constexpr int kConnectTimeout = 5;

// Only one dump or restore at a time: a restore must never read a dump still being written.
bool g_busy = false;
class BusyGuard {
 public:
  // Claims the flag only when it was free; a guard that found it taken leaves it set when
  // destroyed, so only the holder releases it.
  BusyGuard() : taken_(!g_busy) { g_busy = true; }
  ~BusyGuard() {
    if (taken_) g_busy = false;
  }
  bool taken() const { return taken_; }

 private:
  bool taken_;
};

MaintenanceResult failure(const QString& text, const QString& file = {}) { return {false, text, file}; }

// An option-file value in double quotes; the reader unescapes backslashes and line ends.
QString option_value(const QString& value) {
  QString v = value;
  // Backslashes are escaped first: doing it afterwards would double the backslash of each line-end
  // escape just added.
  v.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r");
  return "\"" + v + "\"";
}

// The connection values for the tools, in a file of a private temporary folder that only the
// owner may read; the folder and the file are removed with this object.
class ClientOptionFile {
 public:
  explicit ClientOptionFile(const db::ConnectParams& p) {
    // On any failure path_ stays empty and ok() reports false, so callers stop before running a
    // tool.
    if (!dir_.isValid()) return;
    QFile f(dir_.filePath("client.cnf"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return;
    const QString host = p.host.isEmpty() ? QStringLiteral("127.0.0.1") : p.host;
    const QString text = "[client]\nuser=" + option_value(p.user) + "\npassword=" + option_value(p.password) +
                         "\nhost=" + option_value(host) + "\nport=" + QString::number(p.port) +
                         "\nprotocol=TCP\n[mysql]\nconnect-timeout=" + QString::number(kConnectTimeout) + "\n";
    const QByteArray bytes = text.toUtf8();
    // A short write or a failed flush leaves the path unset, so a partial option file is never
    // handed to a tool.
    if (f.write(bytes) == bytes.size() && f.flush()) path_ = f.fileName();
  }
  bool ok() const { return !path_.isEmpty(); }
  // Must be the tool's first argument.
  QString argument() const { return "--defaults-file=" + path_; }

 private:
  QTemporaryDir dir_;
  QString path_;
};

struct ToolRun {
  bool started = false;
  int exit_code = -1;
  bool crashed = false;
  QString errors;  // what the tool wrote to its standard error
};

ToolRun run_tool(const QString& tool, const QStringList& arguments, const QString& input_file = {}) {
  ToolRun r;
  // findExecutable searches the PATH; an empty result is reported without starting anything.
  const QString program = QStandardPaths::findExecutable(tool);
  if (program.isEmpty()) {
    r.errors = "找不到程序 " + tool;
    return r;
  }
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  if (!input_file.isEmpty()) process.setStandardInputFile(input_file);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForStarted()) {
    r.errors = "无法启动程序 " + tool + "：" + process.errorString();
    return r;
  }
  r.started = true;
  // No timeout: the call blocks until the tool ends, however long the dump or load takes.
  process.waitForFinished(-1);
  r.crashed = process.exitStatus() != QProcess::NormalExit;
  // A crash has no usable exit code, so -1 is kept, which also fails every exit_code != 0 check.
  r.exit_code = r.crashed ? -1 : process.exitCode();
  r.errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
  return r;
}

QString tool_failure_text(const ToolRun& r, const QString& tool) {
  // Preference order: a start failure's own text, then the tool's standard error, then the crash
  // or the exit code.
  if (!r.started) return r.errors;
  if (!r.errors.isEmpty()) return r.errors;
  if (r.crashed) return tool + " 异常结束";
  return tool + " 退出码 " + QString::number(r.exit_code);
}

MaintenanceResult dump_into(const db::ConnectParams& params, const QString& folder, const QString& name) {
  if (!QDir().mkpath(folder)) return failure("备份失败：无法创建文件夹 " + folder);
  const QString target = QDir(folder).filePath(name);
  const QString part = target + ".part";
  // A leftover part file from an earlier run is removed so a stale dump cannot pass the
  // completeness check.
  QFile::remove(part);
  ClientOptionFile options(params);
  if (!options.ok()) return failure("备份失败：无法写入临时的连接设置文件");
  const ToolRun r = run_tool(kDumpTool, {options.argument(), "--single-transaction", "--default-character-set=utf8mb4",
                                         "--result-file=" + part, params.database});
  QString problem;
  // The target is removed only once a complete dump exists, so a failed dump leaves the previous
  // backup of the same name in place.
  if (!r.started || r.crashed || r.exit_code != 0)
    problem = tool_failure_text(r, kDumpTool);
  else if (QFileInfo(part).size() == 0 || !is_complete_dump(part))
    problem = "备份文件不完整";
  else if (QFile::exists(target) && !QFile::remove(target))
    problem = "无法替换已有的文件 " + target;
  else if (!QFile::rename(part, target))
    problem = "无法写入文件 " + target;
  if (!problem.isEmpty()) {
    QFile::remove(part);
    return failure("备份失败：" + problem);
  }
  return {true, QString::fromUtf8(kBackupDoneMessage), target};
}

}  // namespace

db::ConnectParams shop_database_params() {
  return database_params(read_ini_value("配置", "ip", "127.0.0.1", get_current_directory() + "/ip.ini"));
}

QString backup_folder() { return get_current_directory() + "/data"; }

QString backup_file_name(const QDateTime& at) { return format_local_time(1, at) + ".sql"; }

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
  // The first occurrence counts, so "a.sql.sql" gets the caption "a".
  const qsizetype at = name.indexOf(".sql", 0, Qt::CaseInsensitive);
  return at < 0 ? name : name.left(at);
}

bool is_complete_dump(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  constexpr qint64 kTail = 256;
  const qint64 size = f.size();
  if (!f.seek(std::max<qint64>(0, size - kTail))) return false;
  const QByteArray tail = f.read(kTail).trimmed();
  // Trimming first drops the final newline, so the last line starts after the newline before it,
  // or at 0 when the tail holds one line.
  const qsizetype line_start = tail.lastIndexOf('\n') + 1;
  return tail.mid(line_start).startsWith(kCompletionLine);
}

MaintenanceResult run_mysqldump(const db::ConnectParams& params, const QString& folder, const QDateTime& at,
                                const QString& name_suffix) {
  BusyGuard busy;
  if (!busy.taken()) return failure("备份失败：另一个备份或恢复正在进行");
  return dump_into(params, folder, format_local_time(1, at) + name_suffix + ".sql");
}

MaintenanceResult run_mysql_restore(const db::ConnectParams& params, const QString& file) {
  if (!QFileInfo(file).isFile()) return failure(QString::fromUtf8(kRestoreFailedMessage) + "：找不到文件 " + file);
  ClientOptionFile options(params);
  if (!options.ok()) return failure(QString::fromUtf8(kRestoreFailedMessage) + "：无法写入临时的连接设置文件");
  const ToolRun r =
      run_tool(kClientTool, {options.argument(), "--default-character-set=utf8mb4", params.database}, file);
  if (r.started && !r.crashed && r.exit_code == 0) return {true, QString::fromUtf8(kRestoreDoneMessage), {}};
  return failure(QString::fromUtf8(kRestoreFailedMessage) + "：" + tool_failure_text(r, kClientTool));
}

MaintenanceResult restore_backup(const db::ConnectParams& params, const QString& file, const QString& folder,
                                 const QDateTime& at) {
  // The guard lives for the whole function, so the safety dump cannot interleave with another
  // backup; dump_into is called directly because run_mysqldump would find the flag already taken.
  BusyGuard busy;
  const QString failed = QString::fromUtf8(kRestoreFailedMessage);
  if (!busy.taken()) return failure(failed + "：另一个备份或恢复正在进行");
  if (!is_complete_dump(file)) return failure(failed + "：备份文件不完整，数据库没有改动");
  const MaintenanceResult safety =
      dump_into(params, folder, format_local_time(1, at) + QString::fromUtf8(kSafetyCopySuffix) + ".sql");
  if (!safety.ok) return failure(failed + "：还原前的安全备份没有成功，数据库没有改动（" + safety.message + "）");
  MaintenanceResult loaded = run_mysql_restore(params, file);
  // The safety copy's path is returned even when the load failed, so the caller can point the user
  // to it.
  loaded.file = safety.file;
  if (!loaded.ok) loaded.message += "\r\n还原前的数据已备份为：" + backup_caption(safety.file);
  return loaded;
}
