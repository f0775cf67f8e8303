#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL cluster for the data layer's tests. The cluster listens only on a
# Unix-domain socket in its folder; its one login "catalogue" has a random password that lies in
# DIR/password, readable only by the user who started the cluster.
#   pgcluster.sh start DIR   stops and removes a former cluster in DIR, then makes and starts a new one
#   pgcluster.sh stop DIR    stops the cluster and removes DIR
# As root the server runs as the postgres user (initdb refuses root).
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
cmd=${1:?start or stop}
dir=${2:?cluster folder}

as_server() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_cluster() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_server "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null 2>&1 ||
      as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

case "$cmd" in
  start)
    stop_cluster
    mkdir -p "$dir"
    chmod 700 "$dir"
    umask 077
    password=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
    printf '%s\n' "$password" > "$dir/password"
    # initdb reads the password from a file the server user owns; it is removed right after.
    printf '%s\n' "$password" > "$dir/initpw"
    if [ "$(id -u)" = 0 ]; then
      chown postgres "$dir" "$dir/initpw"
    fi
    as_server "$bin/initdb" -D "$dir/data" -U catalogue --pwfile="$dir/initpw" -A scram-sha-256 \
      --no-locale -E UTF8 --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    rm -f "$dir/initpw"
    as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c max_connections=60" \
      start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    ;;
  stop)
    stop_cluster
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
