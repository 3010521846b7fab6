#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The game's figures in a real terminal, run by hand.
# Usage: bench/run_all.sh [build dir]        (default: build-bench; builds what it needs)
#
# The game runs in an 80 x 25 pane of a private tmux server, in a game folder of
# its own. Each waiting screen is watched for 20 s:
#   CPU       share of one core: run time of all the game's threads from
#             /proc/PID/task/*/schedstat (task_stats: threads that end count too)
#   B/s       bytes the pane received (tmux pipe-pane into a file)
#   writes/s  write() calls of the game (/proc/PID/io syscw): one per flush
#   B/write   bytes per write (/proc/PID/io wchar / syscw)
#   wakeups/s times the game slept and woke (voluntary context switches)
#   preempt/s times another task took its core: how busy the machine was
#             (with wake-ups, the times scheduled, schedstat's third field)
# Start to first frame: the game on a pty of its own (first_frame), from the
# fork to the end of the first frame (its last text, the calibration message).
# Start inside a terminal: from tmux starting the pane to the pane showing
# the calibration message.
# Key to screen: Down/Up in the idle menu, PgDn/PgUp on the info pages and
# Left/Right in play, from send-keys to the pane's contents (with colours;
# on the info pages the text) changing, polled with capture-pane; "floor"
# is the same for `cat` on a raw terminal, the method's own cost, and "net"
# the figure less the floor.
# Everything runs twice: without a sound device (SDL finds no driver) and with
# SDL's audio output open on its dummy driver, which keeps real time like a
# sound card. BENCH_ROUNDS (default 3) repeats the whole run.
# Then the peer games (bench/peers.sh) are measured the same way in the same run.
set -euo pipefail
. "$(dirname "$0")/../scripts/lib/help.sh"; answer_help "$0" "${1:-}"

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-bench}"
# Absolute, since the game runs from a folder of its own.
mkdir -p "$build"
build="$(cd "$build" && pwd)"
seconds="${BENCH_SECONDS:-20}"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja >/dev/null
fi
ninja -C "$build" tumbgame tmbseed first_frame task_stats >/dev/null 2>&1 ||
    ninja -C "$build" tumbgame tmbseed first_frame task_stats
game="$build/game/tumbgame"
work="$(mktemp -d)"
sock="tmb-bench-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
"$build/tools/seed/tmbseed" "$work/game" >/dev/null

screen_text() { tm capture-pane -p -t b; }
wait_name=run_all
. "$here/scripts/lib/pane_wait.sh"

io_field() { awk -v f="$1:" '$1 == f { print $2 }' /proc/"$pid"/io; }
pane_bytes() { stat -c %s "$work/pane.out"; }

rows=()
sample() { b=$(pane_bytes); w=$(io_field wchar); sc=$(io_field syscw); }
# label, target note, [pattern the screen must still show, command that brings
# the screen back]: sums slices of 2 s until $seconds of the screen are seen;
# a slice at whose end the screen is gone is dropped, and the screen restarted.
watch() {
    local seen=0 dc=0 dr=0 dp=0 db=0 dw=0 ds=0 dropped=0 slice c r p b w sc b0 w0 s0
    while [ "$seen" -lt "$seconds" ]; do
        slice=$((seconds - seen < 2 ? seconds - seen : 2))
        [ -z "${3:-}" ] && slice=$seconds
        sample; b0=$b; w0=$w; s0=$sc
        # CPU and runs of every thread, also of an audio thread that ends.
        read -r c r p < <("$build/bench/figures/task_stats" "$pid" "$slice")
        sample
        if [ -n "${3:-}" ] && ! screen_text | grep -q -- "$3"; then
            dropped=$((dropped + 1))
            $4
            continue
        fi
        seen=$((seen + slice)); dc=$((dc + c)); dr=$((dr + r)); dp=$((dp + p)); db=$((db + b - b0))
        dw=$((dw + w - w0)); ds=$((ds + sc - s0))
    done
    rows+=("$(awk -v l="$1" -v t="$2" -v n="$seconds" -v c=$dc -v r=$dr -v p=$dp -v b=$db -v w=$dw -v s=$ds 'BEGIN {
            printf "%-28s %7.3f%% %10.0f %9.1f %8.0f %10.1f %10.1f  %s", l, c / (n * 1e9) * 100, b / n, s / n,
                   (s > 0 ? w / s : 0), r / n, p / n, t }')")
    [ "$dropped" -eq 0 ] || rows+=("    ($dropped slices dropped: the game had ended)")
}

screen_state() { tm capture-pane -e -p -t b; }

# Time from send-keys until the pane's contents differ, in microseconds.
key_to_screen() {
    local before t0
    before=$(screen_state)
    t0=$(date +%s%N)
    tm send-keys -t b "$@"
    while [ "$(screen_state)" = "$before" ]; do :; done
    echo $((($(date +%s%N) - t0) / 1000))
}

key_to_text() {
    local before t0
    before=$(screen_text)
    t0=$(date +%s%N)
    tm send-keys -t b "$@"
    while [ "$(screen_text)" = "$before" ]; do :; done
    echo $((($(date +%s%N) - t0) / 1000))
}

# In play the block falls by itself: send the key right after a fall step,
# so the next change is the key's.
key_in_play() {
    local before
    before=$(screen_state)
    local deadline=$(($(date +%s) + 5))
    while [ "$(screen_state)" = "$before" ] && [ "$(date +%s)" -lt "$deadline" ]; do sleep 0.002; done
    key_to_screen "$@"
}

median_ms() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1000 }'; }

# From the score list after a game, back to a new game at the given level.
new_game_at() {
    wait_for "+ Addumerix +\|Press .Enter" 30
    if screen_text | grep -q "Press .Enter"; then
        tm send-keys -t b Enter
        wait_for "+ Addumerix +" 30
    fi
    tm send-keys -t b Enter
    wait_for "Enter - Play" 15
    tm send-keys -t b Enter
    wait_for "Choose the level" 10
    tm send-keys -t b "$@" Enter
    wait_for "Next:" 10
}
restart_level_20() { new_game_at 2 0; }

# The floor of the key-to-screen method: `cat` on a raw terminal echoes at once.
key_floor() {
    local v=()
    tm new-session -d -s b -x 80 -y 25 "stty raw -echo; exec cat"
    sleep 0.5
    for _ in $(seq 1 10); do v+=("$(key_to_screen a)"); sleep 0.05; done
    tm kill-server 2>/dev/null || true
    printf '%s\n' "${v[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# One whole run of the game: label, SDL audio driver.
run_game() {
label=$1
driver=$2
rows=()
# Start to first frame, five times on a pty of its own.
first=()
for _ in 1 2 3 4 5; do
    first+=("$(cd "$work/game" && SDL_AUDIODRIVER="$driver" "$build/bench/figures/first_frame" moment "$game")")
done

t0=$(date +%s%N)
tm new-session -d -s b -x 80 -y 25 -e TERM=tmux-256color -e SDL_AUDIODRIVER="$driver" "cd '$work/game' && exec '$game'"
until screen_text | grep -q "one moment"; do :; done
in_terminal=$((($(date +%s%N) - t0) / 1000))
: >"$work/pane.out"
tm pipe-pane -t b "cat >> '$work/pane.out'"
pid=$(tm list-panes -t b -F '#{pane_pid}')

wait_for "Enter = Continue" 10
sleep 1
watch "title: light sweep" "target <= 45 KB/s"

tm send-keys -t b Enter
wait_for "Enter - Play" 10
sleep 1
watch "menu: idle (blinking box)" "target <= 0.2% CPU, <= 25 wakeups/s, <= 1.2 KB/s"

# Key to screen: Down and Up in turn, so the box ends where it started.
latencies=()
for i in $(seq 1 20); do
    if [ $((i % 2)) -eq 1 ]; then key=Down; else key=Up; fi
    latencies+=("$(key_to_screen "$key")")
    sleep 0.2
done
t0=$(date +%s%N)
for _ in 1 2 3 4 5 6 7 8 9 10; do screen_text >/dev/null; done
poll_us=$((($(date +%s%N) - t0) / 10000))

# The info pages: PgDn and PgUp in turn. Their title blinks in colour, so
# the key's change is the text of the page.
tm send-keys -t b F1
wait_for "- 1 -" 10
sleep 0.5
infos=()
for i in $(seq 1 10); do
    if [ $((i % 2)) -eq 1 ]; then key=PgDn; else key=PgUp; fi
    infos+=("$(key_to_text "$key")")
    sleep 0.2
done
tm send-keys -t b Escape
wait_for "Enter - Play" 10
sleep 0.5

tm send-keys -t b Enter
wait_for "Choose the level" 10
# The level field echoes each digit: a plain key read, for comparison.
echoes=()
for _ in 1 2 3 4 5 6 7 8 9 10; do
    echoes+=("$(key_to_screen 5)")
    sleep 0.1
    tm send-keys -t b BSpace
    sleep 0.2
done
tm send-keys -t b 1 Enter
wait_for "Next:" 10
sleep 1
watch "play: level 1" "target <= 0.03% CPU, <= 6 wakeups/s" "Next:" "new_game_at 1"
plays=()
for i in $(seq 1 10); do
    if [ $((i % 2)) -eq 1 ]; then key=Left; else key=Right; fi
    screen_text | grep -q "Next:" || new_game_at 1
    plays+=("$(key_in_play "$key")")
done
# The first Esc after side keys can be taken by the play loop as one of
# the keys it drops: send it until the level ends.
for _ in 1 2 3 4 5; do
    screen_text | grep -q "Next:" || break
    tm send-keys -t b Escape
    sleep 1
done
wait_for "+ Addumerix +" 15
sleep 1
watch "score list: waiting for key" "(no target)"
new_game_at 2 0
sleep 1
# Pieces land every second or two here, and each landing sounds: no silent target.
watch "play: level 20" "(tones at landings)" "Next:" restart_level_20

screen_text | grep -q "Next:" && tm send-keys -t b Escape
wait_for "+ Addumerix +\|Press .Enter" 30
screen_text | grep -q "Press .Enter" && tm send-keys -t b Enter && wait_for "+ Addumerix +" 30
tm send-keys -t b Enter
wait_for "Enter - Play" 15
tm send-keys -t b x
sleep 0.5
tm kill-server 2>/dev/null || true

printf '\nTumbarok figures, %s, %s s per screen, 80 x 25 tmux pane (TERM=tmux-256color)\n\n' "$label" "$seconds"
printf '%-28s %8s %10s %9s %8s %10s %10s\n' "screen" "CPU" "B/s" "writes/s" "B/write" "wakeups/s" "preempt/s"
printf '%s\n' "${rows[@]}"
echo
printf '%s\n' "${first[@]}" | sort -t' ' -k3 -n | awk '
    { a[NR] = $1; b[NR] = $3 }
    END { printf "start to first frame: median %.1f ms (first byte %.1f ms), runs:", b[int((NR + 1) / 2)], a[int((NR + 1) / 2)]
          for (i = 1; i <= NR; ++i) printf " %.1f", b[i]; print "   target < 50 ms" }'
echo "start inside a terminal (tmux pane to calibration message): $((in_terminal / 1000)).$(((in_terminal % 1000) / 100)) ms"
floor=$(key_floor)
printf 'key to screen, median less the method floor (%.1f ms): menu %.1f ms, info pages %.1f ms, play %.1f ms\n' \
    "$(echo "$floor" | awk '{ print $1 / 1000 }')" \
    "$(printf '%s\n' "${latencies[@]}" | median_ms | awk -v f="$floor" '{ print $1 - f / 1000 }')" \
    "$(printf '%s\n' "${infos[@]}" | median_ms | awk -v f="$floor" '{ print $1 - f / 1000 }')" \
    "$(printf '%s\n' "${plays[@]}" | median_ms | awk -v f="$floor" '{ print $1 - f / 1000 }')"
printf '%s\n' "${plays[@]}" | sort -n | awk '
    { v[NR] = $1 }
    END { printf "key to screen (play Left/Right, %d keys): median %.1f ms, max %.1f ms\n",
                 NR, v[int((NR + 1) / 2)] / 1000, v[NR] / 1000 }'
printf '%s\n' "${latencies[@]}" | sort -n | awk -v p="$poll_us" '
    { v[NR] = $1 }
    END { printf "key to screen (menu Down/Up, %d keys): median %.1f ms, max %.1f ms (one screen poll takes %.1f ms)\n",
                 NR, v[int((NR + 1) / 2)] / 1000, v[NR] / 1000, p / 1000 }'
printf '%s\n' "${infos[@]}" | sort -n | awk '
    { v[NR] = $1 }
    END { printf "key to screen (info pages PgDn/PgUp, %d keys): median %.1f ms, max %.1f ms\n",
                 NR, v[int((NR + 1) / 2)] / 1000, v[NR] / 1000 }'
printf '%s\n' "${echoes[@]}" | sort -n | awk '
    { v[NR] = $1 }
    END { printf "key to screen (level field echoing a digit, %d keys): median %.1f ms, max %.1f ms\n",
                 NR, v[int((NR + 1) / 2)] / 1000, v[NR] / 1000 }'
}

rounds="${BENCH_ROUNDS:-3}"
for round in $(seq 1 "$rounds"); do
    echo "=== round $round of $rounds"
    run_game "no sound device" no_such_audio_driver
    run_game "SDL audio open (dummy driver)" dummy
    BENCH_SECONDS="$seconds" "$here/bench/peers.sh" "$build"
done
