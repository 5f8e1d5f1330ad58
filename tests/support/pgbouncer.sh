#!/usr/bin/env bash
# Starts or stops PgBouncer in transaction pooling in front of the test cluster, loopback only, as a site
# with many workstations runs it (see docs/site-setup.md). Logins are checked against the cluster's own
# password verifiers through the test superuser, so the clerks the tests make can log in at once.
#   pgbouncer.sh start DIR PORT CLUSTER    pgbouncer.sh stop DIR PORT
# CLUSTER is the cluster's port or its folder (whose "port" file names it); PORT "auto" takes one that is
# free at that moment. Either way the port is written to DIR/port, where the tests read it.
set -euo pipefail
action=$1 dir=$2 port=$3
bouncer=$(command -v pgbouncer || echo /usr/sbin/pgbouncer)
[ -x "$bouncer" ] || { echo "pgbouncer not found; run scripts/install-deps.sh" >&2; exit 1; }

stop() {
  if [ -f "$dir/pgbouncer.pid" ]; then
    kill "$(cat "$dir/pgbouncer.pid")" 2>/dev/null || true
    for _ in $(seq 50); do [ -f "$dir/pgbouncer.pid" ] || break; sleep 0.1; done
  fi
  rm -rf "$dir"
}

case "$action" in
start)
  cluster_port=$4
  [ -d "$cluster_port" ] && cluster_port=$(cat "$cluster_port/port")
  [ "$port" = auto ] && port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  stop
  mkdir -p "$dir"
  echo "$port" >"$dir/port"
  printf '"%s" "%s"\n' "${WX_PG_USER:-wxtest}" "${WX_PG_PASSWORD:-wxtest-only}" >"$dir/users.txt"
  cat >"$dir/pgbouncer.ini" <<INI
[databases]
* = host=127.0.0.1 port=$cluster_port
[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
auth_type = scram-sha-256
auth_file = $dir/users.txt
auth_user = ${WX_PG_USER:-wxtest}
auth_query = SELECT usename, passwd FROM pg_catalog.pg_shadow WHERE usename = \$1
pool_mode = transaction
max_client_conn = 1000
default_pool_size = ${WX_PGBOUNCER_POOL:-20}
max_db_connections = ${WX_PGBOUNCER_POOL:-20}
server_reset_query =
ignore_startup_parameters = options
logfile = $dir/pgbouncer.log
pidfile = $dir/pgbouncer.pid
INI
  chmod 600 "$dir/users.txt"
  if [ "$(id -u)" -eq 0 ]; then
    chown -R postgres:postgres "$dir"
    "$bouncer" -d -u postgres "$dir/pgbouncer.ini"
  else
    "$bouncer" -d "$dir/pgbouncer.ini"
  fi
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && { echo "PgBouncer on 127.0.0.1:$port"; exit 0; }
    sleep 0.1
  done
  echo "PgBouncer did not start:" >&2
  cat "$dir/pgbouncer.log" >&2 || true
  exit 1
  ;;
stop)
  stop
  ;;
esac
