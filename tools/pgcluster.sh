#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL cluster for the tests. The cluster listens only on a Unix-domain
# socket in its folder; its one login "catalogue" has a random password that lies in DIR/password, readable
# only by the user who started the cluster.
#   pgcluster.sh start DIR [FROM]   stops and removes a former cluster in DIR, then makes and starts a new one;
#                                   with FROM (a cluster this script made), as a copy of FROM's fresh state,
#                                   which is much faster than making one (FROM's password is taken along)
#   pgcluster.sh stop DIR           stops the cluster and removes DIR
# A cluster made anew keeps a copy of its fresh state (DIR/fresh) for the clusters made from it: tests that
# stop a server, or change what the tests on the shared cluster rely on, take one of their own that way.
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
    from=${3:-}
    stop_cluster
    mkdir -p "$dir"
    chmod 700 "$dir"
    umask 077
    if [ "$(id -u)" = 0 ]; then
      chown postgres "$dir"
    fi
    if [ -n "$from" ] && [ -d "$from/fresh" ] && [ -f "$from/password" ]; then
      cp "$from/password" "$dir/password"
      as_server cp -a "$from/fresh" "$dir/data"
    else
      password=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
      printf '%s\n' "$password" > "$dir/password"
      # initdb reads the password from a file the server user owns; it is removed right after.
      printf '%s\n' "$password" > "$dir/initpw"
      if [ "$(id -u)" = 0 ]; then
        chown postgres "$dir/initpw"
      fi
      as_server "$bin/initdb" -D "$dir/data" -U catalogue --pwfile="$dir/initpw" -A scram-sha-256 \
        --no-locale -E UTF8 --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
      rm -f "$dir/initpw"
      as_server cp -a "$dir/data" "$dir/fresh"
    fi
    # Tests run beside each other, each with a few sessions of its own.
    as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c max_connections=250" \
      start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    ;;
  stop)
    stop_cluster
    ;;
  *)
    echo "usage: $0 start DIR [FROM] | stop DIR" >&2
    exit 2
    ;;
esac
