#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Wake-ups per second of each waiting screen against its floor, and the fall
# pace of a level while the clock is set back or forward; run by hand.
# Usage: bench/wakeups/run.sh [build dir]        (default: build)
# The terminal runs in an 80 x 25 tmux pane, the window on a private Xvfb,
# both without a sound device. For each screen, over BENCH_SECONDS (6):
#   wake-ups/s  voluntary switches of all the game's threads (task_stats)
#   frames/s    in the terminal, the frames written (write calls, one per
#               frame that changed)
#   floor/s     the least wake-ups the screen needs: its own screen and
#               speaker changes per second, counted exactly on the headless
#               double (headless_wakeups, virtual time; its row is that
#               double's own wake-ups)
#   ratio       wake-ups / floor (target: at most 1.2)
# The clock: a level-1 game under libfaketime (the real-time clock only, as
# a clock change moves it), fall-space changes per second before and after
# the clock is set back 60 s, and forward 3600 s.
# Each figure is the median of BENCH_ROUNDS (3) rounds.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/help.sh"; answer_help "$0" "${1:-}"

here="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
seconds="${BENCH_SECONDS:-6}"
rounds="${BENCH_ROUNDS:-3}"
game="$build/game/tumbgame"
stats="$build/bench/figures/task_stats"
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
work="$(mktemp -d)"
sock="tmb-wake-$$"
xvfb=
tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
    tm kill-server 2>/dev/null || true
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

screen_text() { tm capture-pane -p -t b; }
wait_name=wakeups
. "$here/scripts/lib/pane_wait.sh"
syscw() { awk '$1 == "syscw:" { print $2 }' /proc/"$1"/io; }
# "wake-ups/s writes/s" of process $1 over $seconds.
sample() {
    local w0 w1 c r p
    w0=$(syscw "$1")
    read -r c r p < <("$stats" "$1" "$seconds")
    w1=$(syscw "$1")
    awk -v r="$r" -v w=$((w1 - w0)) -v n="$seconds" 'BEGIN { printf "%.1f %.1f\n", r / n, w / n }'
}
record() { echo "$1 $2" >>"$work/figures"; }  # key, value

# In play: drop blocks until the game is over.
to_game_over() {  # key sender
    for _ in $(seq 80); do
        "$1" Down
        sleep 0.15
        [ "$1" = term_key ] && screen_text | grep -q "Press .Enter" && return 0
    done
    return 0
}
term_key() { tm send-keys -t b "$@"; }

terminal_round() {
    "$build/tools/seed/tmbseed" "$work/t$1" >/dev/null
    tm new-session -d -s b -x 80 -y 25 -e TERM=tmux-256color -e SDL_AUDIODRIVER=no_such_audio_driver \
        "cd '$work/t$1' && exec '$game' --terminal"
    local pid
    pid=$(tm list-panes -t b -F '#{pane_pid}')
    wait_for "Enter = Continue" 15; sleep 0.5
    record "terminal.title" "$(sample "$pid")"
    term_key Enter; wait_for "Enter - Play" 10; sleep 4
    record "terminal.menu" "$(sample "$pid")"
    term_key Enter; wait_for "Choose the level" 10; term_key 1 Enter; wait_for "Next:" 10; sleep 0.5
    record "terminal.level1" "$(sample "$pid")"
    term_key Escape; sleep 1
    if screen_text | grep -q "Press .Enter"; then term_key Enter; sleep 1; fi
    wait_for "+ Addumerix +" 15; term_key Enter; wait_for "Enter - Play" 15
    term_key Enter; wait_for "Choose the level" 10; term_key 2 0 Enter; wait_for "Next:" 10; sleep 0.5
    record "terminal.level20" "$(sample "$pid")"
    to_game_over term_key; wait_for "Press .Enter" 20; sleep 2
    record "terminal.press_enter" "$(sample "$pid")"
    tm kill-server 2>/dev/null || true
}

start_xvfb() {
    : >"$work/display"
    exec 3<>"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    exec 3>&-
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    display=":$(head -1 "$work/display")"
}
win_key() { DISPLAY="$display" xdotool key --delay 30 "$@"; }

window_round() {
    "$build/tools/seed/tmbseed" "$work/w$1" >/dev/null
    (cd "$work/w$1" && DISPLAY="$display" SDL_AUDIODRIVER=no_such_audio_driver exec "$game" --window \
        </dev/null >/dev/null 2>&1) &
    local pid=$! window
    window=$(DISPLAY="$display" timeout 10 xdotool search --sync --name '^Tumbarok$' | head -1)
    DISPLAY="$display" xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 3
    record "window.title" "$(sample "$pid")"
    win_key Return; sleep 5
    record "window.menu" "$(sample "$pid")"
    win_key Return; sleep 1.5; win_key 1 Return; sleep 1.5
    record "window.level1" "$(sample "$pid")"
    win_key Escape; sleep 3; win_key Return; sleep 3; win_key Return; sleep 1.5; win_key Return; sleep 1.5
    win_key 2 0 Return; sleep 1.5
    record "window.level20" "$(sample "$pid")"
    to_game_over win_key; sleep 3
    DISPLAY="$display" import -window "$window" "$work/press_enter.png" 2>/dev/null &&
        cp "$work/press_enter.png" "${BENCH_SHOT:-/dev/null}" 2>/dev/null || true
    record "window.press_enter" "$(sample "$pid")"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Fall-space changes per second of a level-1 game, $seconds before and after
# the clock is set by $1 seconds.
clock_round() {
    "$build/tools/seed/tmbseed" "$work/c$1$2" >/dev/null
    local setting="$work/faketime$1$2"
    echo "+0" >"$setting"
    tm new-session -d -s b -x 80 -y 25 -e TERM=tmux-256color -e SDL_AUDIODRIVER=no_such_audio_driver \
        -e LD_PRELOAD="$faketime_lib" -e FAKETIME_TIMESTAMP_FILE="$setting" -e FAKETIME_CACHE_DURATION=1 \
        -e FAKETIME_DONT_FAKE_MONOTONIC=1 "cd '$work/c$1$2' && exec '$game' --terminal"
    wait_for "Enter = Continue" 15; term_key Enter; wait_for "Enter - Play" 10
    term_key Enter; wait_for "Choose the level" 10; term_key 1 Enter; wait_for "Next:" 10
    local before after
    before=$(fall_changes)
    echo "$1" >"$setting"
    after=$(fall_changes)
    record "clock$1.before" "$before"
    record "clock$1.after" "$after"
    tm kill-server 2>/dev/null || true
}
fall_changes() {
    local last now n=0 end=$(($(now_ms) + seconds * 1000))
    last=$(screen_text | sed -n 3,22p)
    while [ "$(now_ms)" -lt "$end" ]; do
        sleep 0.04
        now=$(screen_text | sed -n 3,22p)
        [ "$now" != "$last" ] && n=$((n + 1))
        last=$now
    done
    awk -v n="$n" -v s="$seconds" 'BEGIN { printf "%.2f", n / s }'
}

# A build of someone else's (the untouched main, for "before") is only read.
for f in "$game" "$stats" "$build/tools/seed/tmbseed"; do
    [ -x "$f" ] || ninja -C "$build" tumbgame tmbseed task_stats >/dev/null
done
# The floors come from this tree's headless double, whichever build is measured.
ninja -C "$here/build" headless_wakeups >/dev/null
"$here/build/bench/wakeups/headless_wakeups" >"$work/headless"
start_xvfb
for round in $(seq 1 "$rounds"); do
    terminal_round "$round"
    window_round "$round"
    if [ -e "$faketime_lib" ]; then
        clock_round -60 "$round"
        clock_round +3600 "$round"
    fi
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "wake-ups per second, $rounds rounds of $seconds s, median ($build, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-22s %11s %9s %9s %7s\n' screen wake-ups/s frames/s floor/s ratio
for screen in title menu level1 level20 press_enter; do
    floor=$(awk -v k="$screen" '$1 == "headless" && $2 == k { print $4 }' "$work/headless")
    frames=$(awk -v k="terminal.$screen" '$1 == k { print $3 }' "$work/figures" | median)
    for host in terminal window; do
        w=$(awk -v k="$host.$screen" '$1 == k { print $2 }' "$work/figures" | median)
        [ "$host" = terminal ] && fr=$frames || fr="-"
        awk -v s="$host $screen" -v w="$w" -v fr="$fr" -v f="$floor" 'BEGIN {
            printf "%-22s %11.1f %9s %9.1f %7.2f\n", s, w, fr, f, (f > 0 ? w / f : 0) }'
    done
    awk -v k="$screen" '$1 == "headless" && $2 == k {
        printf "%-22s %11.1f %9s %9.1f %7.2f\n", "headless " k, $3, "-", $4, $5 }' "$work/headless"
done
if [ -e "$faketime_lib" ]; then
    echo
    echo "fall-space changes per second, level 1, terminal, clock set during the level"
    for offset in -60 +3600; do
        b=$(awk -v k="clock$offset.before" '$1 == k { print $2 }' "$work/figures" | median)
        a=$(awk -v k="clock$offset.after" '$1 == k { print $2 }' "$work/figures" | median)
        printf '  set %6s s: before %5.2f/s, after %5.2f/s\n' "$offset" "$b" "$a"
    done
fi
