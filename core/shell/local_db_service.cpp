#include "core/shell/local_db_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "core/database/connect_params.h"
#include "core/kit/busy_notice.h"
#include "core/state/program_connection.h"
#include "core/shell/message_window.h"
#include "core/state/program_end.h"
#include "core/state/program_state.h"
#include "gbk.h"
#include "helpers.h"
#include "ini_file.h"
#include "off_window_thread.h"

namespace {

const char* const kInstallScript = "安装服务";
const char* const kStartScript = "启动服务";
const char* const kStopScript = "停止服务";
const char* const kRemoveScript = "卸载服务";

QString mysql_folder() { return QDir(get_current_directory()).filePath("mysql"); }

// Debian keeps the server in sbin, which is not on an ordinary user's PATH.
QString server_program() {
  QString path = QStandardPaths::findExecutable("mariadbd");
  if (path.isEmpty()) path = QStandardPaths::findExecutable("mariadbd", {"/usr/sbin", "/usr/local/sbin", "/sbin"});
  return path.isEmpty() ? QStringLiteral("/usr/sbin/mariadbd") : path;
}

// What every script shares. The scripts are ASCII only (so the same bytes in GBK and UTF-8)
// and find their folder themselves; the paths they give the server on its command line win
// over my.ini, whose values are GBK and so only right for an ASCII run folder.
const char* const kScriptPrelude = R"sh(#!/bin/sh
# Local database server of this folder: my.ini beside this script, its data in ./data.
LC_ALL=C; export LC_ALL
PATH="$PATH:/usr/sbin:/usr/local/sbin:/sbin"; export PATH
here=$(cd "$(dirname "$0")" && pwd -P) || exit 1
ini="$here/my.ini"
data="$here/data"
pidfile="$here/mysqld.pid"
# A temporary folder of its own for the install and the server: nothing another program or
# server leaves in (or sweeps from) the system's one can clash with the server's files. The
# server takes its default from TMPDIR, which no blank in the path can split.
tmp="$here/tmp"
TMPDIR="$tmp"; export TMPDIR
port=$(my_print_defaults --defaults-file="$ini" mysqld 2>/dev/null | sed -n 's/^--port=//p' | tail -n 1)
sock="$here/mysqld.sock"
# A Unix socket path holds 107 bytes at the most.
[ ${#sock} -le 100 ] || sock="/tmp/buffetpos-mysqld-${port:-3306}.sock"
me=$(id -un)
as_user=""
[ "$(id -u)" -ne 0 ] || as_user="--user=root"

answers() {
  mariadb-admin --no-defaults --socket="$sock" --connect-timeout=2 ping >/dev/null 2>&1
}

# A zombie still takes signals, so the process table decides.
running() {
  [ -r "/proc/$1/stat" ] && ! grep -q ') Z ' "/proc/$1/stat" 2>/dev/null
}

make_tmp() {
  [ -d "$tmp" ] || mkdir -m 700 "$tmp"
}

start_server() {
  answers && return 0
  make_tmp || return 1
  # setsid: the server outlives the program that ran this script.
  setsid mariadbd --defaults-file="$ini" $as_user --basedir="$here" --datadir="$data" \
    --tmpdir="$tmp" --socket="$sock" --pid-file="$pidfile" --log-error="$here/mysqld.err" \
    </dev/null >/dev/null 2>&1 &
  pid=$!
  i=0
  while [ $i -lt 300 ]; do
    answers && return 0
    running "$pid" || return 1
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}

stop_server() {
  [ -f "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  # A pid file left by a power cut may name another program by now.
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = mariadbd ] || return 0
  kill "$pid" 2>/dev/null || return 0
  i=0
  while running "$pid" && [ $i -lt 600 ]; do
    sleep 0.1
    i=$((i + 1))
  done
  ! running "$pid"
}
)sh";

const char* const kInstallBody = R"sh(
# Initialises the data folder once, starts the server and makes sure the program's account
# and the shop's database exist. Harmless against an installed, running server.
db=${BUFFETPOS_DB_NAME:-db_zlv5}
case $db in ''|*[!A-Za-z0-9_]*) exit 1 ;; esac
if [ -z "$(ls -A "$data" 2>/dev/null)" ]; then
  server=$(command -v mariadbd) || exit 1
  mkdir -p "$data" && make_tmp || exit 1
  # mariadb-install-db splits paths at blanks and reads my.ini the same way: so no my.ini,
  # the data folder relative to this one and the temporary folder from TMPDIR.
  (cd "$here" && mariadb-install-db --no-defaults --basedir="$(dirname "$(dirname "$server")")" \
    --datadir=./data $as_user --auth-root-authentication-method=socket \
    --auth-root-socket-user="$me" --skip-test-db >install.log 2>&1) || {
    # It was empty before: what a failed run left would stop the next run from trying again.
    rm -rf "$data"
    exit 1
  }
fi
start_server || exit 1
sql() {
  mariadb --no-defaults --socket="$sock" -u "$me" --default-character-set=utf8mb4 "$@"
}
sql -e "CREATE USER IF NOT EXISTS 'root'@'127.0.0.1' IDENTIFIED BY '6190875';
ALTER USER 'root'@'127.0.0.1' IDENTIFIED BY '6190875';
GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;" || exit 1
found=$(sql -N -B -e "SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME='$db'") || exit 1
[ "$found" = 0 ] || exit 0
sql -e "CREATE DATABASE \`$db\` DEFAULT CHARACTER SET gbk" || exit 1
# A half-loaded database would never be loaded again: drop it.
sql "$db" <"$here/db_zlv5.sql" || { sql -e "DROP DATABASE \`$db\`"; exit 1; }
)sh";

const char* const kStartBody = R"sh(
start_server
)sh";

const char* const kStopBody = R"sh(
stop_server
)sh";

// The data folder holds the shop's data, so removing the service only stops the server.
const char* const kRemoveBody = R"sh(
# Stops the server; the data folder stays, it holds the shop's data.
stop_server
)sh";

void write_service_script(const QString& folder, const QString& base_name, const char* body) {
  const QString path = folder + "/" + base_name + ".sh";
  if (!write_bytes_file(path, gbk::encode(QString::fromLatin1(kScriptPrelude) + QString::fromLatin1(body)))) return;
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

void run_install_and_start() {
  run_service_script(kInstallScript);
  run_service_script(kStartScript);
}

}  // namespace

void write_mysql_service_files() {
  const QString folder = mysql_folder();
  const QString base = folder + "/";  // the server's basedir, with a trailing "/"
  const QString ini = base + "my.ini";
  const QString server = server_program();
  const QString prefix = QFileInfo(QFileInfo(server).absolutePath()).absolutePath();
  const unsigned port = database_params(QString()).port;
  // A Unix socket path holds 107 bytes at the most (the scripts use the same rule).
  QString socket = base + "mysqld.sock";
  if (socket.toUtf8().size() > 100) socket = QString("/tmp/buffetpos-mysqld-%1.sock").arg(port);

  write_ini_value("mysqld", "basedir", base, ini);
  write_ini_value("mysqld", "datadir", base + "data", ini);
  write_ini_value("WinMySQLadmin", "Server", server, ini);
  write_ini_value("mysqld", "port", QString::number(port), ini);
  write_ini_value("mysqld", "bind-address", "127.0.0.1", ini);
  // Without it 127.0.0.1 would be matched as localhost, whose root logs in by socket only.
  write_ini_value("mysqld", "skip-name-resolve", "1", ini);
  write_ini_value("mysqld", "socket", socket, ini);
  write_ini_value("mysqld", "tmpdir", base + "tmp", ini);
  write_ini_value("mysqld", "pid-file", base + "mysqld.pid", ini);
  write_ini_value("mysqld", "log-error", base + "mysqld.err", ini);
  // basedir is the shop's folder, so the server's own files are named outright.
  write_ini_value("mysqld", "lc-messages-dir", prefix + "/share/mysql", ini);
  write_ini_value("mysqld", "character-sets-dir", prefix + "/share/mysql/charsets", ini);
  write_ini_value("mysqld", "plugin-dir", prefix + "/lib/mysql/plugin", ini);

  write_service_script(folder, kInstallScript, kInstallBody);
  write_service_script(folder, kStartScript, kStartBody);
  write_service_script(folder, kStopScript, kStopBody);
  write_service_script(folder, kRemoveScript, kRemoveBody);

  run_install_and_start();
}

bool run_service_script(const QString& base_name) {
  const QString folder = mysql_folder();
  const QString script = folder + "/" + base_name + ".sh";
  if (!QFileInfo(script).isFile()) return false;
  QProcess process;
  process.setWorkingDirectory(folder);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardOutputFile(folder + "/service.log", QIODevice::Append);
  process.start("/bin/sh", {script});
  if (!process.waitForStarted()) return false;
  process.waitForFinished(-1);
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool wait_for_database_or_install(const std::function<void()>& after_first_wait) {
  ProgramState& s = state();
  // The connection is not retried during the waits: with one the loop ends after the first.
  for (int waits = 1;; ++waits) {
    QThread::msleep(50);
    if (waits == 1 && after_first_wait) after_first_wait();
    if (waits >= 4) break;
    if (program_connection_open()) return true;
  }
  show_message("检测没有找到数据库，请点击安装", MessageInformation, s.skin_picture);
  {
    // The install takes seconds: the user sees that it works, and the scripts run off the window
    // thread. The connection is in use by the windows' hooks, so it is remade on this thread.
    const BusyNotice notice(QStringLiteral("正在安装数据库，请稍候……"), QStringLiteral("正在安装数据库提示"));
    keep_painting_while([] {
      write_mysql_service_files();
      run_install_and_start();
    });
    connect_and_upgrade_db();
    keep_painting_while(run_install_and_start);
  }
  s.mysql_server_version = program_connection_open() ? s.db_connection->server_version() : QString();
  if (!s.mysql_server_version.isEmpty()) {
    show_message("数据库安装成功,点击进入系统吧！", MessageInformation, s.skin_picture);
    return true;
  }
  show_message("数据库安装失败请重现打开软件再试！", MessageError, s.skin_picture);
  end_program(1);
}
