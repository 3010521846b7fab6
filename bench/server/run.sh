#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The list server's figures, all in one run: verified submissions per second
# per core for ten-minute games at levels 1 and 20; list reads per second with
# their p50 and p99 (wrk, 64 connections) on SQLite; submissions per second
# with one and with three tmbserve processes on one PostgreSQL; the memory of
# an idle and of a loaded server.
# Usage: bench/server/run.sh [BUILD-DIR]   (default build)
#   CORES=N      cores a server gets for the per-core figure (default 2)
#   PG_CORES=N   cores each server gets on PostgreSQL (default 1)
#   SUBMIT_SECONDS=S  length of each submission run (default 10)
#   SECONDS_=S   length of each wrk run (default 10)
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/help.sh"; answer_help "$0" "${1:-}"
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-build}" && pwd)
TMBSERVE=${TMBSERVE:-$build/server/tmbserve}
cores=${CORES:-2}
pg_cores=${PG_CORES:-1}
submit_seconds=${SUBMIT_SECONDS:-10}
wrk_seconds=${SECONDS_:-10}
. "$root/tests/server_clients/servers.sh"
for tool in wrk taskset curl python3; do
  command -v "$tool" >/dev/null || { echo "run.sh: needs $tool (apt-get install ${tool/taskset/util-linux})" >&2; exit 1; }
done
[ -x "$TMBSERVE" ] || { echo "run.sh: no $TMBSERVE: build first" >&2; exit 1; }
work=$(mktemp -d /tmp/tmbbenchXXXXXX)
chmod 755 "$work"
started=()
cleanup() {
  for s in "${started[@]}"; do serve_stop "$s"; done
  [ ! -d "$work/pg/db" ] || pg_stop "$work/pg" immediate 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
burst() { python3 "$root/bench/server/burst.py" "$@"; }
field() { python3 -c "import json, sys; print(json.loads(sys.argv[1])$2)" "$1"; }
rss() { awk -v k="$2:" '$1 == k { printf "%.1f", $2 / 1024 }' "/proc/$(cat "$work/$1.pid")/status"; }
# CPU seconds the servers named have used so far (user and system).
cpu() {
  local total=0 name
  for name in "$@"; do
    total=$(awk -v t="$total" -v hz="$(getconf CLK_TCK)" '{ printf "%.3f", t + ($14 + $15) / hz }' \
      "/proc/$(cat "$work/$name.pid")/stat")
  done
  echo "$total"
}
# The server's own options for a benchmark: no rate limit per address.
bench_options=(${TMBSERVE_BENCH_OPTIONS:---rate 0 --queue 256})
# submit SECONDS CONNECTIONS RECORDING URL...: wrk posting RECORDING to each
# server at once; one JSON line per server.
submit() {
  local seconds=$1 connections=$2 recording=$3 url
  shift 3
  for url in "$@"; do
    TMB_RECORDING=$recording wrk -t2 -c"$connections" -d"${seconds}s" -s "$root/bench/server/submit.lua" \
      "$url/api/rooms/bench/results" | tail -n 1 &
  done
  wait
}
sum() { python3 -c 'import json, sys; print(round(sum(json.loads(l)["stored_per_second"] for l in sys.stdin if l.strip()), 1))'; }

echo "Machine: $(nproc) cores, $(uname -r); server $("$TMBSERVE" --version | head -1)"

# Ten-minute games as the robot plays them, checked by the game itself.
for level in 1 20; do
  "$build/tools/auto_player/tmbautorec" "$work/level$level" --level "$level" --minutes 10 >/dev/null
  echo "Level $level game: $("$build/game/tumbgame" --replay "$work/level$level/tmbPlast.rec" --check), $(stat -c %s "$work/level$level/tmbPlast.rec") bytes"
done
for v in 1 2 3 4; do "$build/tools/auto_player/tmbautorec" "$work/variant$v" --variant "$v" --minutes 2 >/dev/null; done

echo
echo "Verified submissions, server on $cores of $(nproc) cores (taskset), SQLite:"
n=0
for level in 1 20; do
  n=$((n + 1))
  port=$(free_port)
  serve_wrap=(taskset -c "0-$((cores - 1))")
  serve_start "sub$n" "$port" "$work/sub$n" "${bench_options[@]}" --workers "$cores"
  serve_wrap=()
  started+=("sub$n")
  before=$(cpu "sub$n")
  out=$(submit "$submit_seconds" $((4 * cores)) "$work/level$level/tmbPlast.rec" "http://127.0.0.1:$port")
  used=$(echo "$(cpu "sub$n") - $before" | bc -l)
  rate=$(echo "$out" | sum)
  printf '  level %2s: %s stored/s, %.1f per core; %.1f per CPU second of the server  (%s)\n' "$level" "$rate" \
    "$(echo "$rate / $cores" | bc -l)" "$(echo "$rate * $submit_seconds / $used" | bc -l)" "$out"
  [ "$level" != 20 ] || loaded_rss=$(rss "sub$n" VmHWM)
done

echo
echo "List reads (wrk, 64 connections, ${wrk_seconds} s), SQLite:"
port=$(free_port)
serve_start reads "$port" "$work/reads" "${bench_options[@]}"
started+=(reads)
idle_rss=$(rss reads VmRSS)
# Full lists: twelve results of each variant.
for v in 1 2 3 4; do
  burst --servers "http://127.0.0.1:$port" --room world --count 12 --threads 4 --retry-busy "$work"/variant$v/tmb?last.rec >/dev/null
done
wrk -t4 -c64 -d"${wrk_seconds}s" --latency "http://127.0.0.1:$port/api/rooms/world/lists" >"$work/wrk.txt"
reqs=$(awk '/^Requests\/sec/ { print $2 }' "$work/wrk.txt")
p50=$(awk '$1 == "50%" { print $2 }' "$work/wrk.txt")
p99=$(awk '$1 == "99%" { print $2 }' "$work/wrk.txt")
errors=$(grep -E 'Non-2xx|Socket errors' "$work/wrk.txt" || echo "no errors")
echo "  $reqs reads/s, p50 $p50, p99 $p99 ($errors)"
reads_rss=$(rss reads VmHWM)

echo
echo "Submissions of the level 20 game on one PostgreSQL, each server on $pg_cores core(s):"
pg_port=$(free_port)
pg_start "$work/pg" "$pg_port"
ones=
for count in 1 3; do
  urls=()
  for i in $(seq "$count"); do
    port=$(free_port)
    first=$((i * pg_cores))
    serve_wrap=(taskset -c "$first-$((first + pg_cores - 1))")
    serve_start "pg$count-$i" "$port" "" --database "$(pg_url "$pg_port")" "${bench_options[@]}" --workers "$pg_cores"
    serve_wrap=()
    started+=("pg$count-$i")
    urls+=("http://127.0.0.1:$port")
  done
  names=()
  for i in $(seq "$count"); do names+=("pg$count-$i"); done
  before=$(cpu "${names[@]}")
  out=$(submit "$submit_seconds" $((4 * pg_cores)) "$work/level20/tmbPlast.rec" "${urls[@]}")
  used=$(echo "$(cpu "${names[@]}") - $before" | bc -l)
  rate=$(echo "$out" | sum)
  [ -n "$ones" ] || ones=$rate
  printf '  %s server(s): %s stored/s, %.2f x one; %.1f per CPU second of the servers\n%s\n' "$count" "$rate" \
    "$(echo "$rate / $ones" | bc -l)" "$(echo "$rate * $submit_seconds / $used" | bc -l)" "$(echo "$out" | sed 's/^/    /')"
  for i in $(seq "$count"); do serve_stop "pg$count-$i"; done
done

echo
echo "Memory: idle server $idle_rss MB (RSS); after the reads $reads_rss MB, after level 20 submissions $loaded_rss MB (peak RSS)"
