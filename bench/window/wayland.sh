#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The menu's cost in the window on Wayland against X11, run by hand.
# Usage: bench/window/wayland.sh [build dir]     (default: build)
# Wayland is Debian's weston nested in a private Xvfb (its X11 back end, so
# xdotool's keys reach it); X11 is a second private Xvfb. Each sample is
# BENCH_SECONDS (default 10) of the main menu, CPU and wake-ups summed over
# all the program's threads from /proc/<pid>/task/*/schedstat. With
# BENCH_SHOTS=DIR the two X servers' screens as measured are kept there
# (x11.png, wayland.png: ImageMagick's import), to see that both show the menu.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/help.sh"; answer_help "$0" "${1:-}"
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
seconds=${BENCH_SECONDS:-10}
for tool in Xvfb weston xdotool; do
  command -v "$tool" >/dev/null || { echo "wayland.sh: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$build/tools/seed/tmbseed" "$work/game" >/dev/null
mkdir -m 700 "$work/run"

xvfb() { # <display file>: starts an Xvfb and sets display to it
  # Not in a $(...): its pid must reach the cleanup's list.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1" </dev/null >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$1" ] && break; sleep 0.1; done
  display=":$(head -1 "$1")"
}
shot() { # <display> <name>
  [ -n "${BENCH_SHOTS:-}" ] || return 0
  mkdir -p "$BENCH_SHOTS" && DISPLAY="$1" import -window root "$BENCH_SHOTS/$2.png"
}
usage() { # <pid>: CPU % of a core and wake-ups/s over $seconds
  sum() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1; s += $3} END {printf "%.0f %.0f\n", n, s}'; }
  local n0 s0 n1 s1 t0 t1
  read -r n0 s0 < <(sum "$1"); t0=$(date +%s%N)
  sleep "$seconds"
  read -r n1 s1 < <(sum "$1"); t1=$(date +%s%N)
  awk -v n=$((n1 - n0)) -v s=$((s1 - s0)) -v t=$((t1 - t0)) -v th="$(ls /proc/"$1"/task | wc -l)" \
    'BEGIN {printf "CPU %.2f %% of a core, %.0f wake-ups/s, %d threads\n", n / t * 100, s / (t / 1e9), th}'
}

xvfb "$work/x11"; x11=$display
(cd "$work/game" && exec env -u WAYLAND_DISPLAY DISPLAY="$x11" SDL_AUDIODRIVER=dummy "$build/game/tumbgame" --window) \
  </dev/null >/dev/null 2>&1 &
game=$!
pids+=($game)
window=$(DISPLAY="$x11" timeout 10 xdotool search --sync --name '^Tumbarok$' | head -1)
sleep 2
DISPLAY="$x11" xdotool windowfocus --sync "$window" key Return
sleep 5
shot "$x11" x11
echo "X11 (Xvfb $x11), main menu:         $(usage "$game")"
kill "$game"

xvfb "$work/nest"; nest=$display
XDG_RUNTIME_DIR="$work/run" DISPLAY="$nest" weston --backend=x11-backend.so --socket=bench-wl \
  --width=1200 --height=900 --idle-time=0 </dev/null >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$work/run/bench-wl" ] && break; sleep 0.1; done
(cd "$work/game" && exec env -u DISPLAY XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=bench-wl SDL_AUDIODRIVER=dummy \
  "$build/game/tumbgame" --window) </dev/null >/dev/null 2>&1 &
game=$!
pids+=($game)
sleep 3
# weston gives a new window the keyboard itself; no click (a click before the
# pointer has reached weston lands on its panel's terminal launcher).
output=$(DISPLAY="$nest" timeout 10 xdotool search --sync --class weston | head -1)
DISPLAY="$nest" xdotool windowfocus --sync "$output" key Return
sleep 5
shot "$nest" wayland
echo "Wayland (weston in Xvfb), main menu: $(usage "$game")"
