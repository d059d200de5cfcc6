#!/usr/bin/env bash
# Private MariaDB server for the tests: no systemd, its own data folder, 127.0.0.1 and a socket.
#   testdb.sh start DIR   -> prints "PORT SOCKET PID"
#   testdb.sh stop DIR
set -euo pipefail
cmd=${1:?start|stop}; dir=${2:?folder}
root_password=${TEST_DB_PASSWORD:-6190875}

free_port() {
  local p
  for _ in $(seq 1 200); do
    # Below the ports the tests' own servers take (20000-32767) and the ephemeral range.
    p=$((10000 + RANDOM % 10000))
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
  return 1
}

case "$cmd" in
start)
  # A temporary folder of its own: no other server's leftovers in /tmp can clash with its files.
  mkdir -p "$dir" "$dir/tmp"
  user_args=()
  [ "$(id -u)" -eq 0 ] && user_args=(--user=root)
  mariadb-install-db --no-defaults "${user_args[@]}" --datadir="$dir/data" \
    --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1
  port=$(free_port)
  mariadbd --no-defaults "${user_args[@]}" --datadir="$dir/data" --tmpdir="$dir/tmp" --socket="$dir/sock" \
    --port="$port" --bind-address=127.0.0.1 --skip-name-resolve --pid-file="$dir/pid" \
    --log-error="$dir/error.log" --skip-log-bin --innodb-flush-log-at-trx-commit=0 \
    --innodb-doublewrite=0 --innodb-buffer-pool-size=256M --max-connections=500 \
    --character-set-server=utf8mb4 >/dev/null 2>&1 &
  echo $! >"$dir/server.pid"
  for _ in $(seq 1 300); do
    mariadb-admin --no-defaults --socket="$dir/sock" -uroot ping >/dev/null 2>&1 && break
    kill -0 "$(cat "$dir/server.pid")" 2>/dev/null || { cat "$dir/error.log" >&2; exit 1; }
    sleep 0.1
  done
  mariadb --no-defaults --socket="$dir/sock" -uroot -e "
    CREATE USER IF NOT EXISTS 'root'@'127.0.0.1' IDENTIFIED BY '$root_password';
    GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;"
  echo "$port $dir/sock $(cat "$dir/server.pid")"
  ;;
stop)
  if [ -f "$dir/server.pid" ]; then
    pid=$(cat "$dir/server.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
