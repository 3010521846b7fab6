#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The window's figures on a private Xvfb, run by hand.
# Usage: bench/window/run.sh [build dir]     (default: build-bench; builds what it needs)
# BENCH_SECONDS (default 20) is the length of each CPU sample. Sound goes to
# SDL's dummy audio driver, which keeps real time like a sound card.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/help.sh"; answer_help "$0" "${1:-}"

here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build-bench}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja >/dev/null
fi
ninja -C "$build" tumbgame tmbseed window_bench >/dev/null 2>&1 || ninja -C "$build" tumbgame tmbseed window_bench

work="$(mktemp -d)"
xvfb=
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
# Xvfb picks its display, or takes the first free one of
# TUMBAROK_XVFB_DISPLAYS ("131-139") on a machine shared with others.
start_xvfb() {
    : > "$work/display"
    exec 3<> "$work/display"
    Xvfb "$@" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    exec 3>&-
    for _ in $(seq 50); do
        [ -s "$work/display" ] && return 0
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    wait "$xvfb" 2>/dev/null || true
    xvfb=
    return 1
}
if [ -n "${TUMBAROK_XVFB_DISPLAYS:-}" ]; then
    first="${TUMBAROK_XVFB_DISPLAYS%-*}"
    last="${TUMBAROK_XVFB_DISPLAYS#*-}"
    for n in $(seq "$first" "$last"); do start_xvfb ":$n" && break; done
else
    start_xvfb
fi
[ -n "$xvfb" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
display=":$(head -1 "$work/display")"
"$build/tools/seed/tmbseed" "$work/game" >/dev/null

echo "window, Xvfb $display 1024x768x24, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
DISPLAY="$display" SDL_AUDIODRIVER=dummy "$build/bench/window/window_bench" \
    "$build/game/tumbgame" "$work/game" "${BENCH_SECONDS:-20}"
