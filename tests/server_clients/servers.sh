# SPDX-License-Identifier: GPL-2.0-or-later
# Starting and stopping list servers and a throwaway PostgreSQL cluster, for
# the client tests and the server's benchmark and fault runs (sourced).
#   TMBSERVE   the server's program
#   work       a scratch folder of the caller's, removed by it

pg_bin=/usr/lib/postgresql/15/bin

# PostgreSQL will not run as root: as root, the cluster is nobody's.
as_db_user() {
  if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# pg_start DIR PORT: a new cluster in DIR listening on 127.0.0.1:PORT, its
# durability kept (the fault runs count on it).
pg_start() {
  local dir=$1 port=$2
  mkdir -p "$dir"
  [ "$(id -u)" != 0 ] || chown nobody "$dir"
  if [ ! -d "$dir/db" ]; then
    as_db_user "$pg_bin/initdb" -D "$dir/db" -U postgres --auth=trust -E UTF8 --no-sync >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; return 1; }
  fi
  as_db_user "$pg_bin/pg_ctl" -D "$dir/db" -l "$dir/log" -w -t 30 \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c max_connections=200" start >/dev/null
}
pg_stop() { as_db_user "$pg_bin/pg_ctl" -D "$1/db" -m "${2:-fast}" -w -t 30 stop >/dev/null; }
pg_url() { echo "postgresql://postgres@127.0.0.1:$1/postgres"; }

# serve_start NAME PORT DATA [more options]: tmbserve in the background
# (DATA its SQLite folder, or "" with --database among the options),
# its pid in $work/NAME.pid and its output in $work/NAME.log; returns once
# it answers /api/health. serve_wrap=(...), a command to start it under
# (taskset, faketime).
serve_start() {
  local name=$1 port=$2 data=$3
  shift 3
  [ -z "$data" ] || set -- --data "$data" "$@"
  ${serve_wrap[@]+"${serve_wrap[@]}"} "$TMBSERVE" --listen "127.0.0.1:$port" "$@" >>"$work/$name.log" 2>&1 &
  echo $! >"$work/$name.pid"
  serve_wait "$port" "$(cat "$work/$name.pid")"
}
# serve_wait PORT [PID]: until the server answers (10 s at most).
serve_wait() {
  local i
  for i in $(seq 100); do
    if curl -fsS -o /dev/null "http://127.0.0.1:$1/api/health" 2>/dev/null; then return 0; fi
    if [ -n "${2:-}" ] && ! kill -0 "$2" 2>/dev/null; then echo "tmbserve on $1 ended" >&2; return 1; fi
    sleep 0.1
  done
  echo "tmbserve on $1 does not answer" >&2
  return 1
}
serve_stop() {
  local pid
  pid=$(cat "$work/$1.pid" 2>/dev/null) || return 0
  kill "-${2:-TERM}" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$work/$1.pid"
}

# blank_lists DIR: four empty score lists, so the robot's game of any score
# takes a place and its name is typed.
blank_lists() {
  local f
  mkdir -p "$1"
  for f in tmbPfile.dat tmbmfile.dat tmbKfile.dat tmbDfile.dat; do head -c 3120 /dev/zero >"$1/$f"; done
}
