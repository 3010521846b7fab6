#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Debian's terminal games measured as peers, the way bench/run_all.sh measures
# ours: an 80 x 25 pane of a private tmux server, CPU and wake-ups (task_stats)
# over BENCH_SECONDS (default 20) in the start menu and in play, and key to
# screen in play (Left/Right right after a fall step). The games are installed
# here if missing (apt-get), never elsewhere.
# Usage: bench/peers.sh <build dir>
set -euo pipefail
. "$(dirname "$0")/../scripts/lib/help.sh"; answer_help "$0" "${1:-}"

packages=(bastet vitetris)

task_stats="$(cd "$1" && pwd)/bench/figures/task_stats"

seconds="${BENCH_SECONDS:-20}"
sock="tmb-peers-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true' EXIT

. "$(dirname "$0")/../scripts/lib/install.sh"
install_missing "${packages[@]}"

state() { tm capture-pane -e -p -t p; }
# CPU share and wake-ups a second over $seconds.
watch() {
    local c r p
    read -r c r p < <("$task_stats" "$pid" "$seconds")
    awk -v c="$c" -v r="$r" -v n="$seconds" 'BEGIN { printf "%.3f%% %.1f", c / (n * 1e9) * 100, r / n }'
}
key_to_screen() {
    local before t0
    before=$(state)
    t0=$(date +%s%N)
    tm send-keys -t p "$@"
    while [ "$(state)" = "$before" ]; do :; done
    echo $((($(date +%s%N) - t0) / 1000))
}
key_in_play() {
    local before
    before=$(state)
    local deadline=$(($(date +%s) + 5))
    while [ "$(state)" = "$before" ] && [ "$(date +%s)" -lt "$deadline" ]; do sleep 0.002; done
    key_to_screen "$@"
}
median_ms() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1000 }'; }

# The method's floor: `cat` on a raw terminal.
tm new-session -d -s p -x 80 -y 25 "stty raw -echo; exec cat"
sleep 0.5
floor=()
for _ in $(seq 1 10); do floor+=("$(key_to_screen a)"); sleep 0.05; done
tm kill-server 2>/dev/null || true
floor_ms=$(printf '%s\n' "${floor[@]}" | median_ms)

# name, command, keys from the start menu into play
peer() {
    local name=$1 command=$2 menu play keys=()
    shift 2
    tm new-session -d -s p -x 80 -y 25 -e TERM=tmux-256color "$command"
    pid=$(tm list-panes -t p -F '#{pane_pid}')
    sleep 2
    menu=$(watch)
    for k in "$@"; do tm send-keys -t p "$k"; sleep 0.5; done
    sleep 1
    play=$(watch)
    for i in $(seq 1 10); do
        if [ $((i % 2)) -eq 1 ]; then key=Left; else key=Right; fi
        keys+=("$(key_in_play "$key")")
    done
    tm kill-server 2>/dev/null || true
    printf '%-10s menu %s  play %s  key to screen in play %s ms (net %s ms)\n' "$name" \
        "$(echo "$menu" | awk '{ printf "%s CPU %s wakeups/s", $1, $2 }')" \
        "$(echo "$play" | awk '{ printf "%s CPU %s wakeups/s", $1, $2 }')" \
        "$(printf '%s\n' "${keys[@]}" | median_ms)" \
        "$(printf '%s\n' "${keys[@]}" | median_ms | awk -v f="$floor_ms" '{ printf "%.1f", $1 - f }')"
}

printf '\nPeer games, %s s per screen, 80 x 25 tmux pane (key floor %s ms)\n' "$seconds" "$floor_ms"
peer bastet /usr/games/bastet Enter
peer vitetris /usr/games/vitetris Enter Enter Enter
