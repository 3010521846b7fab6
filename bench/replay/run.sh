#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What a recording weighs and what recording costs; run by hand.
# Usage: bench/replay/run.sh [build dir] [base build dir]
#   build dir       default: build
#   base build dir  optional: a build of a commit from before recording
#                   (e.g. a git worktree of 90b003f); its CPU in play is
#                   shown beside this build's
# Figures:
#   bytes/min   a recording's size per minute of play: tmbautorec's automatic
#               player from levels 1 and 20, BENCH_MINUTES (10) of play
#   --check     seconds of `tumbgame --replay FILE --check` of those games,
#               median of BENCH_ROUNDS (7) runs
#   CPU         ms of CPU per second of a level in an 80 x 25 tmux pane, no
#               keys (task_stats over BENCH_SECONDS (6) once the level
#               stands), median of 3 rounds, per build
# The quiet screens' wake-ups: bench/wakeups/run.sh, once per build.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/help.sh"; answer_help "$0" "${1:-}"

here="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
base="${2:+$(cd "$2" && pwd)}"
minutes="${BENCH_MINUTES:-10}"
rounds="${BENCH_ROUNDS:-7}"
seconds="${BENCH_SECONDS:-6}"
stats="$build/bench/figures/task_stats"
work="$(mktemp -d)"
sock="tmb-replay-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() { tm kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
screen_text() { tm capture-pane -p -t b; }
wait_name=replay
. "$here/scripts/lib/pane_wait.sh"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "recordings of $minutes minutes of play (tmbautorec):"
printf '  %-8s %8s %8s %10s %12s %10s\n' level "play s" bytes bytes/min "reached" "--check s"
for level in 1 20; do
    dir="$work/rec$level"
    said=$("$build/tools/auto_player/tmbautorec" "$dir" --minutes "$minutes" --level "$level")
    play=$(echo "$said" | sed -n 's/.*, \([0-9.]*\) s of play.*/\1/p')
    reached=$(echo "$said" | sed -n 's/.*level \([0-9]*\), score \([0-9]*\).*/level \1 score \2/p')
    bytes=$(stat -c %s "$dir/tmbPlast.rec")
    times=$(for _ in $(seq "$rounds"); do
        s=$(date +%s%N)
        "$build/game/tumbgame" --replay "$dir/tmbPlast.rec" --check >/dev/null
        echo $(( $(date +%s%N) - s ))
    done | median)
    awk -v l="$level" -v p="$play" -v b="$bytes" -v r="$reached" -v t="$times" \
        'BEGIN { printf "  %-8s %8.0f %8d %10.0f %12s %10.3f\n", l, p, b, b * 60 / p, r, t / 1e9 }'
done

# ns of CPU of the game over $seconds once level $2 stands, build $1.
level_cpu() {
    local dir="$work/cpu$RANDOM" pid
    "$1/tools/seed/tmbseed" "$dir" >/dev/null
    tm new-session -d -s b -x 80 -y 25 -e TERM=tmux-256color -e SDL_AUDIODRIVER=no_such_audio_driver \
        "cd '$dir' && exec '$1/game/tumbgame' --terminal"
    pid=$(tm list-panes -t b -F '#{pane_pid}')
    wait_for "Enter = Continue" 15; sleep 0.3
    tm send-keys -t b Enter; wait_for "Enter - Play" 10; sleep 3
    tm send-keys -t b Enter; wait_for "Choose the level" 10
    tm send-keys -t b "$2" Enter; wait_for "Next:" 10; sleep 0.5
    "$stats" "$pid" "$seconds" | awk '{ print $1 }'
    tm kill-server 2>/dev/null || true
}

echo "CPU of a level in the terminal, ms per second of play:"
for b in "$build" ${base:+"$base"}; do
    for level in 1 20; do
        cpu=$(for _ in 1 2 3; do level_cpu "$b" "$level"; done | median)
        awk -v b="$b" -v l="$level" -v c="$cpu" -v s="$seconds" \
            'BEGIN { printf "  %-40s level %2d %6.2f\n", b, l, c / 1e6 / s }'
    done
done
