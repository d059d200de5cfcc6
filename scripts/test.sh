#!/usr/bin/env bash
# Installs what is missing, builds, starts a private MariaDB server for this run,
# runs every test with CTest and stops the server whatever the outcome.
#
# scripts/test.sh --tsan [CTest arguments, e.g. -j4]: the thread tests instead (the refresh poll, stalls,
# reconnects, login, update check and the program's own workers), built with ThreadSanitizer in
# build-tsan/; only their three test programs are built. Any report fails the run. Not for CI:
# the build takes long and the tests run several times slower.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tsan=0
if [ "${1:-}" = "--tsan" ]; then tsan=1; shift; fi
build="$here/build"
if [ "$tsan" = 1 ]; then
  "$here/scripts/setup.sh" --packages-only
  build="$here/build-tsan"
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  flags="-fsanitize=thread"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$flags" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target test_core_foundation test_core test_backoffice
  # Uninstrumented libraries (Qt above all) lock in ways the sanitizer cannot see: what its
  # interceptors see of them is left out, and the suppressions name the rest.
  export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$here/scripts/tsan_suppressions.txt ${TSAN_OPTIONS:-}"
  thread_tests='(^|/)(RefreshPoller|ServerStall|WindowStall|Reconnect|Login|LoginAcrossRestarts|UpdateCheck|OwnedThreads|CardReaderTest|MailReportTest)\.|WorkingSetTrim\.TheProgramsEnd'
  # The thread tests unless the arguments choose tests themselves. (The trim's own test of resident
  # memory means nothing here: the sanitizer brings its own allocator.)
  case " $* " in *" -R "* | *" -E "* | *" -I "*) ;; *) set -- -R "$thread_tests" "$@" ;; esac
else
  "$here/scripts/setup.sh"
fi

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
cd "$build"
if ctest --output-on-failure -j "$(nproc)" "$@"; then exit 0; fi

# Debian's server has been seen to crash under this load (a segfault dropping an internal temporary
# table). Every test after that fails for want of a server, which says nothing about the program:
# show the server's log, start it again and run the failed tests once more. A server still alive
# means the failures are the program's own; they run once more alone, away from the load of the
# whole suite, and a test that passes then is named as flaky (a fault to find, not to forget) and
# does not fail the run.
if kill -0 "$server_pid" 2>/dev/null; then
  # A race that showed once is a race: the sanitizer's run is never passed by a second try.
  [ "$tsan" = 1 ] && exit 1
  failed=$(cat Testing/Temporary/LastTestsFailed.log 2>/dev/null || true)
  if ctest --output-on-failure -j 1 --rerun-failed; then
    echo "FLAKY: these tests failed in the full run and passed when run again alone:"
    echo "$failed"
    exit 0
  fi
  exit 1
fi
echo "the test database server died during the run; its log ends with:"
tail -n 40 "$dbdir/error.log" || true
"$here/scripts/testdb.sh" stop "$dbdir" || true
rm -rf "$dbdir"
mkdir -p "$dbdir"
start_server
ctest --output-on-failure -j "$(nproc)" --rerun-failed
