#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The list server's fault runs, with counts:
#   kill     tmbserve killed with SIGKILL during a burst of submissions: every
#            result answered as stored is there after a restart, each with its
#            recording, and the lists read whole
#   postgres PostgreSQL stopped under load: the server says 503 while it is
#            gone and takes results again once it is back, never restarted
#   disk     the data folder on a small full tmpfs (root only): a clear error,
#            the lists as they were, and results taken again once there is room
# Usage: bench/server/faults.sh [BUILD-DIR] [kill|postgres|disk ...]   (default all)
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/help.sh"; answer_help "$0" "${1:-}"
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-build}" && pwd)
shift || true
runs=("$@")
[ "${#runs[@]}" != 0 ] || runs=(kill postgres disk)
TMBSERVE=${TMBSERVE:-$build/server/tmbserve}
. "$root/tests/server_clients/servers.sh"
work=$(mktemp -d /tmp/tmbfaultXXXXXX)
chmod 755 "$work"
started=() mounted=
cleanup() {
  for s in "${started[@]}"; do serve_stop "$s"; done
  [ ! -d "$work/pg/db" ] || pg_stop "$work/pg" immediate 2>/dev/null || true
  [ -z "$mounted" ] || umount "$mounted" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
burst() { python3 "$root/bench/server/burst.py" "$@"; }
bench_options=(${TMBSERVE_BENCH_OPTIONS:---rate 0})
code() { curl -s -o "$work/body" -w '%{http_code}' "$@"; }

for v in 1 2 3 4; do "$build/tools/auto_player/tmbautorec" "$work/variant$v" --variant "$v" --minutes 2 >/dev/null; done
games=("$work"/variant?/tmb?last.rec)

# Every id in FILE answers with its result and its recording; prints the count.
check_answered() {
  local report
  report=$(python3 "$root/bench/server/check.py" "$1" "$2")
  python3 -c 'import json, sys; r = json.loads(sys.argv[1]); sys.exit(1 if r["answered_missing"] else 0)' "$report" ||
    fail "results answered as stored are missing or have no recording: $report"
  python3 -c 'import json, sys; print(json.loads(sys.argv[1])["answered"])' "$report"
}
# Every entry of a room's lists has its recording: nothing half-stored.
check_lists() {
  local url=$1 room=$2 ids id n=0
  [ "$(code "$url/api/rooms/$room/lists")" = 200 ] || fail "lists of $room: HTTP $(cat "$work/body")"
  ids=$(python3 -c 'import json, sys; print(" ".join(str(e["id"]) for l in json.load(open(sys.argv[1]))["lists"] for e in l["entries"]))' "$work/body")
  for id in $ids; do
    n=$((n + 1))
    [ "$(code "$url/api/results/$id/recording")" = 200 ] || fail "listed result $id has no recording"
  done
  echo "$n"
}

run_kill() {
  local port url out answered
  port=$(free_port) url=http://127.0.0.1:$port
  serve_start kill "$port" "$work/kill" "${bench_options[@]}"
  started+=(kill)
  : >"$work/answered"
  burst --servers "$url" --room kill --count 100000 --threads 16 --retry-busy --answered "$work/answered" "${games[@]}" \
    >"$work/burst.json" &
  local sender=$!
  sleep 1
  kill -KILL "$(cat "$work/kill.pid")"
  wait "$sender" || true
  rm -f "$work/kill.pid"
  out=$(cat "$work/burst.json")
  serve_start kill "$port" "$work/kill" "${bench_options[@]}"
  answered=$(check_answered "$url" "$work/answered")
  # Beyond those answered: each id up to past the last is whole or absent.
  local top scan
  top=$(sort -n "$work/answered" | tail -n 1)
  scan=$(python3 "$root/bench/server/check.py" "$url" /dev/null --scan $((top + 64)))
  python3 -c 'import json, sys; sys.exit(0 if set(json.loads(sys.argv[1])["scan"]) <= {"whole", "absent"} else 1)' "$scan" ||
    fail "half-stored results after the kill: $scan"
  echo "kill: $answered results answered as stored before SIGKILL ($out); after the restart all $answered there with their recordings; ids 1-$((top + 64)): $scan, none half-stored; $(check_lists "$url" kill) listed entries whole"
  serve_stop kill
}

run_postgres() {
  local pg_port port url during=() after
  pg_port=$(free_port) port=$(free_port) url=http://127.0.0.1:$port
  pg_start "$work/pg" "$pg_port"
  serve_start pgserve "$port" "" --database "$(pg_url "$pg_port")" "${bench_options[@]}"
  started+=(pgserve)
  : >"$work/answered"
  # Long enough to go on through the stop and the start.
  burst --servers "$url" --room pg --count 30000 --threads 8 --answered "$work/answered" "${games[@]}" >"$work/burst.json" &
  local sender=$!
  sleep 1
  pg_stop "$work/pg" fast
  # While it is gone: not ready, and a submission is a 503.
  during+=("ready $(code "$url/api/ready")")
  during+=("submit $(code --data-binary "@${games[0]}" -H 'Content-Type: application/octet-stream' "$url/api/rooms/pg/results") $(python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get("error"))' "$work/body" 2>/dev/null)")
  during+=("lists $(code "$url/api/rooms/pg/lists")")
  sleep 2
  pg_start "$work/pg" "$pg_port"
  wait "$sender" || true
  local i
  for i in $(seq 100); do [ "$(code "$url/api/ready")" = 200 ] && break; sleep 0.1; done
  after=$(burst --servers "$url" --room pg --count 100 --threads 8 --answered "$work/answered" "${games[@]}")
  [ "$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["statuses"].get("201"))' "$after")" = 100 ] ||
    fail "after PostgreSQL came back: $after"
  kill -0 "$(cat "$work/pgserve.pid")" || fail "the server did not live through it"
  [[ "${during[0]}" == "ready 503" ]] || fail "ready while PostgreSQL was gone: ${during[0]}"
  [[ "${during[1]}" == "submit 503 store_unavailable" ]] || fail "a submission while it was gone: ${during[1]}"
  echo "postgres: during the burst ($(cat "$work/burst.json")), with PostgreSQL gone: ${during[*]}; back: a burst of 100 $after, and $(check_answered "$url" "$work/answered") answered as stored all there, server pid $(cat "$work/pgserve.pid") never restarted"
  serve_stop pgserve
}

run_disk() {
  if [ "$(id -u)" != 0 ]; then echo "disk: skipped (mounting a tmpfs needs root)"; return; fi
  local port url before after status
  mkdir -p "$work/disk"
  mount -t tmpfs -o size=4m tmpfs "$work/disk"
  mounted=$work/disk
  port=$(free_port) url=http://127.0.0.1:$port
  serve_start disk "$port" "$work/disk/data" "${bench_options[@]}"
  started+=(disk)
  burst --servers "$url" --room disk --count 24 --threads 4 --retry-busy "${games[@]}" >/dev/null
  curl -fsS "$url/api/rooms/disk/lists" >"$work/before.json"
  # All but a few kilobytes taken.
  dd if=/dev/zero of="$work/disk/filler" bs=4k 2>/dev/null || true
  # The store's files may have room of their own left: a burst uses it up.
  local flood stored refused last
  : >"$work/answered"
  flood=$(burst --servers "$url" --room disk --count 1000 --threads 8 --retry-busy --answered "$work/answered" "${games[@]}")
  # Whatever was answered as stored is there, full disk or not.
  check_answered "$url" "$work/answered" >/dev/null
  stored=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["statuses"].get("201", 0))' "$flood")
  refused=$((1000 - stored))
  status=$(code --data-binary "@${games[2]}" -H 'Content-Type: application/octet-stream' "$url/api/rooms/disk/results")
  last="$status $(cat "$work/body")"
  [ "$refused" -gt 0 ] && [ "$status" != 201 ] || fail "a full disk took all of $flood"
  [[ "$last" == 50[0-9]" {"*'"error"'* ]] || fail "a full disk answered: $last"
  curl -fsS "$url/api/rooms/disk/lists" >"$work/during.json" || fail "lists unreadable on a full disk"
  rm -f "$work/disk/filler"
  status=$(code --data-binary "@${games[3]}" -H 'Content-Type: application/octet-stream' "$url/api/rooms/disk/results")
  [ "$status" = 201 ] || fail "with room again: HTTP $status $(cat "$work/body")"
  after=$(check_lists "$url" disk)
  serve_stop disk
  serve_start disk "$port" "$work/disk/data" "${bench_options[@]}"
  [ "$(check_lists "$url" disk)" = "$after" ] || fail "the lists changed over a restart"
  echo "disk: on a full 4 MB tmpfs, of 1000 more $stored stored ($flood), then: $last; lists read throughout ($(cmp -s "$work/before.json" "$work/during.json" && echo "unchanged" || echo "changed only by the $stored stored")); with room again a result is stored; $after listed entries whole after a restart"
  serve_stop disk
}

for run in "${runs[@]}"; do
  case "$run" in
  kill | postgres | disk) "run_$run" ;;
  *) fail "unknown run '$run' (kill, postgres, disk)" ;;
  esac
done
