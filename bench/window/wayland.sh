#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The title's and the menu's cost in the window on Wayland against X11, run
# by hand.
# Usage: bench/window/wayland.sh [build dir]     (default: build)
# Wayland is Debian's weston nested in a private Xvfb (its X11 back end, so
# xdotool's keys reach it), once with each of its renderers (BENCH_RENDERERS,
# default "gl pixman"); X11 is a second private Xvfb. Each sample is
# BENCH_SECONDS (default 10) of the title's sweep, then of the main menu, CPU
# and wake-ups summed over all the program's threads from
# /proc/<pid>/task/*/schedstat, and the same for the display server beside
# it (the X server; weston, and the Xvfb weston draws into). With
# BENCH_SHOTS=DIR the two X servers' screens as measured are kept there
# (x11.png, wayland-gl.png, wayland-pixman.png: ImageMagick's import), to see
# that all show the menu.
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
sum() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1; s += $3} END {printf "%.0f %.0f\n", n, s}'; }
usage() { # <pid>...: CPU % of a core and wake-ups/s of each over $seconds
  local n0=() s0=() n s t0 t1 i out=""
  for pid in "$@"; do read -r n s < <(sum "$pid"); n0+=("$n"); s0+=("$s"); done
  t0=$(date +%s%N)
  sleep "$seconds"
  t1=$(date +%s%N)
  i=0
  for pid in "$@"; do
    read -r n s < <(sum "$pid")
    out+=$(awk -v n=$((n - n0[i])) -v s=$((s - s0[i])) -v t=$((t1 - t0)) -v c="$(cat /proc/"$pid"/comm)" \
      'BEGIN {printf "%s%s CPU %.2f %%, %.0f wake-ups/s", (c == "tumbgame" ? "" : ";  "), c, n / t * 100, s / (t / 1e9)}')
    i=$((i + 1))
  done
  echo "$out"
}

xvfb "$work/x11"; x11=$display; x11server=${pids[-1]}
(cd "$work/game" && exec env -u WAYLAND_DISPLAY DISPLAY="$x11" SDL_AUDIODRIVER=dummy "$build/game/tumbgame" --window) \
  </dev/null >/dev/null 2>&1 &
game=$!
pids+=($game)
window=$(DISPLAY="$x11" timeout 10 xdotool search --sync --name '^Tumbarok$' | head -1)
sleep 2
echo "X11 (Xvfb $x11), title:             $(usage "$game" "$x11server")"
DISPLAY="$x11" xdotool windowfocus --sync "$window" key Return
sleep 5
shot "$x11" x11
echo "X11 (Xvfb $x11), main menu:         $(usage "$game" "$x11server")"
kill "$game"

# weston draws with OpenGL (without a GPU, llvmpipe: its cost is per frame,
# whatever changed) or with pixman (the CPU: per changed pixel, as Xvfb).
for renderer in ${BENCH_RENDERERS:-gl pixman}; do
  flags=()
  [ "$renderer" = pixman ] && flags=(--use-pixman)
  xvfb "$work/nest-$renderer"; nest=$display; nestserver=${pids[-1]}
  XDG_RUNTIME_DIR="$work/run" DISPLAY="$nest" weston --backend=x11-backend.so --socket="bench-$renderer" \
    --width=1200 --height=900 --idle-time=0 "${flags[@]}" </dev/null >"$work/weston-$renderer.log" 2>&1 &
  pids+=($!)
  weston=$!
  for _ in $(seq 50); do [ -S "$work/run/bench-$renderer" ] && break; sleep 0.1; done
  (cd "$work/game" && exec env -u DISPLAY XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY="bench-$renderer" \
    SDL_AUDIODRIVER=dummy "$build/game/tumbgame" --window) </dev/null >/dev/null 2>&1 &
  game=$!
  pids+=($game)
  sleep 3
  label=$(printf '%-28s' "Wayland (weston $renderer),")
  echo "$label title:     $(usage "$game" "$weston" "$nestserver")"
  # weston gives a new window the keyboard itself; no click (a click before the
  # pointer has reached weston lands on its panel's terminal launcher).
  output=$(DISPLAY="$nest" timeout 10 xdotool search --sync --class weston | head -1)
  DISPLAY="$nest" xdotool windowfocus --sync "$output" key Return
  sleep 5
  shot "$nest" "wayland-$renderer"
  echo "$label main menu: $(usage "$game" "$weston" "$nestserver")"
  kill "$game" "$weston"
done
