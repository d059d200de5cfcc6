#!/usr/bin/env bash
# Installs what is missing, builds, starts a private MariaDB server for this run,
# runs every test with CTest and stops the server whatever the outcome.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"

dbdir=$(mktemp -d /tmp/buffetpos-testdb.XXXXXX)
cleanup() { "$here/scripts/testdb.sh" stop "$dbdir" || true; rm -rf "$dbdir"; }
trap cleanup EXIT
read -r port socket _pid < <("$here/scripts/testdb.sh" start "$dbdir")
echo "test database server on 127.0.0.1:$port"

export BUFFETPOS_DB_PORT=$port
export BUFFETPOS_TEST_DB_SOCKET=$socket
export QT_QPA_PLATFORM=offscreen
cd "$here/build"
ctest --output-on-failure -j "$(nproc)" "$@"
