#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Figures of the terminal front end, in an 80 x 25 tmux pane.
# Usage: bench/terminal/run.sh <build dir>
set -eu
. "$(dirname "$0")/../../scripts/lib/help.sh"; answer_help "$0" "${1:-}"
bench="$(cd "$1" && pwd)/bench/terminal/term_bench"
session="tmb-term-bench-$$"
# A tmux server of our own, never the user's.
sock="tmb-term-bench-$$"
tmux() { command tmux -L "$sock" -f /dev/null "$@"; }
trap 'tmux kill-server 2>/dev/null || true' EXIT

cpu_while() {  # mode: CPU share of one core over 20 s
    tmux new-session -d -s "$session" -x 80 -y 25 "exec $bench $1"
    sleep 1
    pid=$(tmux list-panes -t "$session" -F '#{pane_pid}')
    a=$(cut -d' ' -f1 /proc/"$pid"/schedstat)
    sleep 20
    b=$(cut -d' ' -f1 /proc/"$pid"/schedstat)
    tmux send-keys -t "$session" q
    sleep 0.5
    tmux kill-session -t "$session" 2>/dev/null || true
    awk -v a="$a" -v b="$b" -v m="$1" 'BEGIN { printf "CPU while %s: %.3f%% of one core over 20 s\n", m, (b - a) / 20e9 * 100 }'
}

cpu_while wait
cpu_while longwait

out=$(mktemp)
tmux new-session -d -s "$session" -x 80 -y 25 "$bench timing 2> $out"
while tmux has-session -t "$session" 2>/dev/null; do sleep 0.5; done
cat "$out"
rm -f "$out"

"$bench" latency
