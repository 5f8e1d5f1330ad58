#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL cluster for the tests: its own data folder, loopback only.
#   pg-cluster.sh start DIR PORT    pg-cluster.sh stop DIR PORT
# start with the port "auto" takes one that is free at that moment; either way the port is written to
# DIR/port, where the tests read it, and the later actions may be given "auto" too.
# pause and resume stop and start the server of a cluster already made, keeping its data, for the
# tests of a server that goes away while a window is open; crash stops it at once, as a power cut.
#   pg-cluster.sh standby DIR PORT PRIMARY_PORT    pg-cluster.sh promote DIR PORT
# standby makes a streaming standby of the cluster on PRIMARY_PORT with pg_basebackup and starts it;
# the primary then commits only once the standby has applied, so the standby reads every commit.
# WX_PG_MAX_CONNECTIONS sets the server's max_connections (200 unless told).
set -euo pipefail
action=$1 dir=$2 port=$3
[ "$port" = auto ] && [ "$action" != start ] && port=$(cat "$dir/port" 2>/dev/null || echo none)
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bindir/initdb" ] || { echo "PostgreSQL server binaries not found; run scripts/install-deps.sh" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

serve() {
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir -c fsync=off -c max_connections=${WX_PG_MAX_CONNECTIONS:-200}" start
}

# A loopback port nothing listens on now: the kernel's pick for a socket bound to port 0.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Another program may take the free port before the server binds it: a few tries, each with a new one.
serve_on_free_port() {
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    serve >/dev/null && return 0
    grep -q "Address already in use" "$dir/server.log" || break
  done
  cat "$dir/server.log" >&2
  return 1
}

case "$action" in
start)
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  pwfile="$dir/pw"
  printf '%s\n' "${WX_PG_PASSWORD:-wxtest-only}" >"$pwfile"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$pwfile"
  as_owner "$bindir/initdb" -D "$dir/data" -U wxtest --pwfile="$pwfile" --auth=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
  rm -f "$pwfile"
  if [ "$port" = auto ]; then serve_on_free_port; else serve >/dev/null; fi
  echo "$port" >"$dir/port"
  PGPASSWORD="${WX_PG_PASSWORD:-wxtest-only}" "$bindir/psql" -h 127.0.0.1 -p "$port" -U wxtest -d postgres \
    -v ON_ERROR_STOP=1 -qc "CREATE DATABASE wxtest" >/dev/null
  echo "PostgreSQL test cluster on 127.0.0.1:$port"
  ;;
stop)
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  ;;
standby)
  primary=$4
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  as_owner env PGPASSWORD="${WX_PG_PASSWORD:-wxtest-only}" "$bindir/pg_basebackup" -h 127.0.0.1 -p "$primary" \
    -U wxtest -D "$dir/data" -R -X stream -c fast >"$dir/basebackup.log" 2>&1
  serve >/dev/null
  PGPASSWORD="${WX_PG_PASSWORD:-wxtest-only}" "$bindir/psql" -h 127.0.0.1 -p "$primary" -U wxtest -d postgres \
    -v ON_ERROR_STOP=1 -q -c "ALTER SYSTEM SET synchronous_standby_names = '*'" \
    -c "ALTER SYSTEM SET synchronous_commit = 'remote_apply'" -c "SELECT pg_reload_conf()" >/dev/null
  echo "PostgreSQL standby on 127.0.0.1:$port of 127.0.0.1:$primary"
  ;;
promote)
  as_owner "$bindir/pg_ctl" -D "$dir/data" -w -t 60 promote >/dev/null
  ;;
pause)
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  ;;
crash)
  # As a power cut would: no shutdown, nothing more sent to a standby.
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
  ;;
resume)
  serve >/dev/null
  ;;
*) echo "usage: $0 start|stop|pause|crash|resume|promote DIR PORT, or standby DIR PORT PRIMARY_PORT" >&2; exit 2 ;;
esac
