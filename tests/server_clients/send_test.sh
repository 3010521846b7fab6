#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# tumbarok --send against a real tmbserve: a game placed and listed with its
# name as text, a damaged one refused, a ticket spent once, a server away.
# Usage: send_test.sh BUILD-DIR TMBSERVE
set -euo pipefail
build=$(cd "$1" && pwd)
TMBSERVE=$2
here=$(dirname "$(readlink -f "$0")")
. "$here/servers.sh"
work=$(mktemp -d /tmp/tmbsendXXXXXX)
chmod 755 "$work"
trap 'serve_stop a; serve_stop fast; serve_stop plain; [ -z "${TMB_KEEP:-}" ] || cp -r "$work" "$TMB_KEEP"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The launcher as installed: tmbsend beside it, its helpers where it looks.
mkdir -p "$work/bin" "$work/libexec/tumbarok"
install -m 755 "$build/packaging/tumbarok" "$work/bin/"
ln -s "$build/tools/send/tmbsend" "$build/game/tumbgame" "$work/bin/"
ln -s "$build/tools/seed/tmbseed" "$build/packaging/tmbbox" "$work/libexec/tumbarok/"
home=$work/home
folder=$home/.local/share/tumbarok
launch() { env -u DISPLAY -u WAYLAND_DISPLAY -u TUMBAROK_SERVER HOME="$home" "$work/bin/tumbarok" "$@" </dev/null; }
play() { "$build/tools/auto_player/tmbautorec" "$folder" --minutes "${2:-1}" --name "$1" >/dev/null; }

blank_lists "$folder"
port=$(free_port)
url=http://127.0.0.1:$port
serve_start a "$port" "$work/data-a"

# Nothing played yet.
status=0; launch --send "$url" 2>"$work/err" || status=$?
[ "$status" = 66 ] || fail "no game: status $status"

play "Ann<b>&'\""
status=0; out=$(launch --send "$url/" --room class-1 2>"$work/err") || status=$?
[ "$status" = 0 ] || fail "send: status $status, $(cat "$work/err")"
[[ "$out" == "tmbPlast.rec: + level "*", score "*" (Ann<b>&'\"): rank 1 in room class-1 (unticketed)" ]] ||
  fail "send said: $out"
lists=$(curl -fsS "$url/api/rooms/class-1/lists")
python3 - "$lists" <<'PY' || fail "lists: $lists"
import json, sys
lists = json.loads(sys.argv[1])["lists"]
entries = [e for l in lists for e in l["entries"]]
assert [l["variant"] for l in lists] == [1, 2, 3, 4]
assert len(entries) == 1 and entries[0]["name"] == "Ann<b>&'\"" and entries[0]["ticketed"] is False, entries
PY
[ "$(curl -fsS "$url/api/rooms/world/lists" | grep -o '"rank"' | wc -l)" = 0 ] || fail "the game reached world too"

# A recording cut short never reaches the server's replay.
head -c 200 "$folder/tmbPlast.rec" >"$work/cut.rec"
status=0; launch --send "$url" "$work/cut.rec" 2>"$work/err" || status=$?
[ "$status" = 73 ] && grep -q "refused by the list server: not_a_recording" "$work/err" ||
  fail "cut short: status $status, $(cat "$work/err")"

# A ticket taken at the start goes with the next game; the robot played a
# minute in far less real time, which the ticket shows.
launch --server "$url" >/dev/null 2>&1 || true
[ -s "$folder/tmbticket.txt" ] || fail "no ticket kept"
# A result typed into the list file by hand: the game finds it there, and
# the recording carries it, but only the game played is a result.
printf '\017\047' | dd of="$folder/tmbPfile.dat" bs=1 seek=260 conv=notrunc status=none
play Bob
status=0; launch --send "$url" 2>"$work/err" || status=$?
[ "$status" = 73 ] && grep -q "ticket_too_young" "$work/err" || fail "fast game: status $status, $(cat "$work/err")"
[ ! -e "$folder/tmbticket.txt" ] || fail "the spent ticket is kept"
status=0; out=$(launch --send "$url" 2>"$work/err") || status=$?
[ "$status" = 0 ] && [[ "$out" == *"(Bob): rank "*" (unticketed)" ]] || fail "again: status $status, $out"
scores=$(curl -fsS "$url/api/rooms/world/lists" | python3 -c 'import json, sys; print(sorted(e["score"] for l in json.load(sys.stdin)["lists"] for e in l["entries"]))')
[[ "$scores" != *9999* ]] || fail "a score typed into the list file reached the shared list: $scores"

# A game recorded before the ticket was taken goes without it; the ticket
# waits for the next game.
launch --server "$url" >/dev/null 2>&1 || true
touch -d '-1 minute' "$folder/tmbPlast.rec"
status=0; out=$(launch --send "$url" 2>"$work/err") || status=$?
[ "$status" = 0 ] && [[ "$out" == *" (unticketed)" ]] || fail "older game: status $status, $out"
[ -e "$folder/tmbticket.txt" ] || fail "a ticket was spent on an older game"
# A game refused for what it is leaves the ticket for the next.
touch "$work/cut.rec"
status=0; launch --send "$url" "$work/cut.rec" 2>"$work/err" || status=$?
[ "$status" = 73 ] && [ -e "$folder/tmbticket.txt" ] || fail "a refused game: status $status, the ticket gone"

# A game that took its time goes with its ticket: this server's clock runs
# sixty times as fast, so the robot's minute of play has passed there.
# (libfaketime itself: the faketime command would stand between the pid
# and the server.)
faked=$(dpkg -L libfaketime 2>/dev/null | grep -m1 '/libfaketimeMT\.so\.1$' || true)
if [ -n "$faked" ]; then
  fast=$(free_port)
  # (A sanitised server lets the library go before its own runtime.)
  serve_wrap=(env LD_PRELOAD="$faked" FAKETIME='+0 x60' ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
  serve_start fast "$fast" "$work/data-fast"
  serve_wrap=()
  launch --server "http://127.0.0.1:$fast" >/dev/null 2>&1 || true
  play Cy
  sleep 1.5
  status=0; out=$(launch --send "http://127.0.0.1:$fast" 2>"$work/err") || status=$?
  [ "$status" = 0 ] && [[ "$out" == *"(Cy): rank 1 in room world" ]] || fail "ticketed: status $status, $out $(cat "$work/err")"
  [ ! -e "$folder/tmbticket.txt" ] || fail "the ticket is kept after its use"
  serve_stop fast
fi

# An address that is no list server, and a server away.
plain=$(free_port)
python3 -m http.server --bind 127.0.0.1 "$plain" --directory "$work" >/dev/null 2>&1 &
echo $! >"$work/plain.pid"
for i in $(seq 50); do curl -fsS -o /dev/null "http://127.0.0.1:$plain/" 2>/dev/null && break; sleep 0.1; done
status=0; launch --send "http://127.0.0.1:$plain" 2>"$work/err" || status=$?
[ "$status" = 76 ] || fail "not a list server: status $status, $(cat "$work/err")"
serve_stop a
status=0; launch --send "$url" 2>"$work/err" || status=$?
[ "$status" = 75 ] && grep -q "no answer from the list server" "$work/err" || fail "away: status $status"
echo "send_test: passed${faked:+, a ticketed game placed under libfaketime}"
