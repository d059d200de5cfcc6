#!/usr/bin/env bash
# Installs what is missing, builds, starts a private MariaDB server for this run,
# runs every test with CTest and stops the server whatever the outcome.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"

dbdir=$(mktemp -d /tmp/buffetpos-testdb.XXXXXX)
cleanup() { "$here/scripts/testdb.sh" stop "$dbdir" || true; rm -rf "$dbdir"; }
trap cleanup EXIT

start_server() {
  read -r port _ server_pid < <("$here/scripts/testdb.sh" start "$dbdir")
  echo "test database server on 127.0.0.1:$port"
  export BUFFETPOS_DB_PORT=$port
}
start_server
export QT_QPA_PLATFORM=offscreen
cd "$here/build"
if ctest --output-on-failure -j "$(nproc)" "$@"; then exit 0; fi

# Debian's server has been seen to crash under this load (a segfault dropping an internal temporary
# table). Every test after that fails for want of a server, which says nothing about the program:
# show the server's log, start it again and run the failed tests once more. A server still alive
# means the failures are the program's own.
if kill -0 "$server_pid" 2>/dev/null; then exit 1; fi
echo "the test database server died during the run; its log ends with:"
tail -n 40 "$dbdir/error.log" || true
"$here/scripts/testdb.sh" stop "$dbdir" || true
rm -rf "$dbdir"
mkdir -p "$dbdir"
start_server
ctest --output-on-failure -j "$(nproc)" --rerun-failed
