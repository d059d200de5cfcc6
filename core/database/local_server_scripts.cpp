/*
 * Writes four shell scripts that install, start, stop and remove a local MariaDB server kept
 * beside them. Each script is the shared prelude, which fixes the paths and defines the helper
 * functions, followed by a short body that calls them. The install body initialises an empty data
 * folder, starts the server, sets up the program's account and loads the shop's database only when
 * it is absent. Each file is written GBK-encoded and then made executable.
 */
#include "core/database/local_server_scripts.h"

#include <QFile>

#include "gbk.h"
#include "helpers.h"

namespace {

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

// Each step exits non-zero on failure and undoes its own half-done work: a failed initialisation
// removes the data folder it made, and a failed load drops the new database. The case test lets
// the database name through only when it is letters, digits and underscores, so it can sit
// unescaped in the SQL text. The script exits with success as soon as the database is found, so a
// rerun skips the load.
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

// Start exits with start_server's status: zero once the server answers a ping within about 30
// seconds (300 tries of 0.1 s each), non-zero if the process dies first or never answers.
const char* const kStartBody = R"sh(
start_server
)sh";

// Stop signals the pid file's mariadbd and waits up to about 60 seconds (600 × 0.1 s). It succeeds
// when there is no pid file, when the file names no mariadbd, or when the process is gone.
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
  // The prelude and bodies are ASCII, so fromLatin1 reads them byte for byte and GBK encoding
  // leaves them unchanged. A failed write returns before the permissions are set.
  if (!write_bytes_file(path, gbk::encode(QString::fromLatin1(kScriptPrelude) + QString::fromLatin1(body)))) return;
  // rwxr-xr-x: only the owner may change the script, and anyone may run it.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

}  // namespace

// Each script is written on its own, so one that fails to write does not stop the rest.
void write_service_scripts(const QString& folder) {
  write_service_script(folder, kInstallScript, kInstallBody);
  write_service_script(folder, kStartScript, kStartBody);
  write_service_script(folder, kStopScript, kStopBody);
  write_service_script(folder, kRemoveScript, kRemoveBody);
}
