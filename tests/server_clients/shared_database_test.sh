#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Two, then three tmbserve processes on one PostgreSQL cluster (a throwaway
# one, started here as a plain user): a result sent to any one is in the
# lists every one of them answers, within the moment their caches take.
# Usage: shared_database_test.sh BUILD-DIR TMBSERVE
set -euo pipefail
build=$(cd "$1" && pwd)
TMBSERVE=$2
here=$(dirname "$(readlink -f "$0")")
. "$here/servers.sh"
[ -x "$pg_bin/initdb" ] || { echo "no PostgreSQL 15 here: skipped"; exit 77; }
work=$(mktemp -d /tmp/tmbsharedXXXXXX)
chmod 755 "$work"
servers=()
cleanup() {
  for s in "${servers[@]}"; do serve_stop "$s"; done
  pg_stop "$work/pg" immediate 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

pg_port=$(free_port)
pg_start "$work/pg" "$pg_port"
database=$(pg_url "$pg_port")

# Names every server's lists of the room hold, sorted.
names() {
  curl -fsS "http://127.0.0.1:$1/api/rooms/shared/lists" |
    python3 -c 'import json, sys; print(" ".join(sorted(e["name"] for l in json.load(sys.stdin)["lists"] for e in l["entries"])))'
}

ports=()
sent=()
for count in 2 3; do
  while [ "${#servers[@]}" -lt "$count" ]; do
    n=${#servers[@]}
    port=$(free_port)
    serve_start "s$n" "$port" "" --database "$database"
    servers+=("s$n")
    ports+=("$port")
  done
  # One game into each server, each read back from all.
  for i in "${!ports[@]}"; do
    name="P${count}S$i"
    game=$work/game-$name
    blank_lists "$game"
    "$build/tools/auto_player/tmbautorec" "$game" --minutes 1 --name "$name" >/dev/null
    code=$(curl -sS -o "$work/answer" -w '%{http_code}' --data-binary "@$game/tmbPlast.rec" \
      -H 'Content-Type: application/octet-stream' "http://127.0.0.1:${ports[$i]}/api/rooms/shared/results")
    [ "$code" = 201 ] || fail "$name to server $i: HTTP $code $(cat "$work/answer")"
    sent+=("$name")
    want=$(printf '%s\n' "${sent[@]}" | LC_ALL=C sort | paste -sd ' ')
    # Another process's cache notices a new result within a quarter of a
    # second; a few seconds is a fault.
    for p in "${ports[@]}"; do
      for try in $(seq 30); do
        got=$(names "$p")
        [ "$got" != "$want" ] || break
        sleep 0.1
      done
      [ "$got" = "$want" ] || fail "after $name, the server on $p lists '$got', not '$want'"
    done
  done
done
echo "shared_database_test: ${#sent[@]} results, each seen by ${#ports[@]} servers: passed"
