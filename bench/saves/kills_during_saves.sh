#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Kills the reset tool during its saves and counts what it leaves behind, run
# by hand.
# Usage: bench/saves/kills_during_saves.sh [build dir] [kills]   (default: build, 150)
#
# Each round starts tmbclean in a pane of a private tmux server, chooses list
# 1 and sends SIGKILL, SIGTERM or SIGHUP (in turn) 0-15 ms later, when the
# save may be under way. Printed per signal: kills, hidden temporary files
# found after them, and lists that were not whole (3120 bytes). Then one
# more save runs with the leftovers made two minutes old: what is left after
# it is what nothing ever removes.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/help.sh"; answer_help "$0" "${1:-}"

here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build}"
kills="${2:-150}"
clean="$build/tools/clean/tmbclean"
work="$(mktemp -d)"
sock="tmbkills$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/tools/seed/tmbseed" "$work/game" >/dev/null
declare -A left=() torn=() count=()
signals=(KILL TERM HUP)
for ((i = 0; i < kills; i++)); do
    sig=${signals[i % 3]}
    tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "cd '$work/game' && exec '$clean'"
    for _ in $(seq 100); do
        tmux -L "$sock" capture-pane -p | grep -q "Choose the list" && break
        sleep 0.01
    done
    pid=$(tmux -L "$sock" list-panes -F '#{pane_pid}')
    before=$(ls -A "$work/game" | grep -c '^\.' || true)
    tmux -L "$sock" send-keys 1
    sleep "0.0$((RANDOM % 16))"
    kill -s "$sig" "$pid" 2>/dev/null || true
    tmux -L "$sock" kill-server 2>/dev/null || true
    sleep 0.05
    after=$(ls -A "$work/game" | grep -c '^\.' || true)
    count[$sig]=$((${count[$sig]:-0} + 1))
    left[$sig]=$((${left[$sig]:-0} + after - before))
    [ "$(stat -c %s "$work/game/tmbPfile.dat")" = 3120 ] || torn[$sig]=$((${torn[$sig]:-0} + 1))
done
for sig in "${signals[@]}"; do
    printf 'SIG%-5s kills %4d  temporary files left %4d  torn lists %d\n' "$sig" "${count[$sig]:-0}" "${left[$sig]:-0}" "${torn[$sig]:-0}"
done
find "$work/game" -maxdepth 1 -name '.*' -type f -exec touch -d '2 minutes ago' {} +
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "cd '$work/game' && exec '$clean'"
sleep 0.5
tmux -L "$sock" send-keys 1
sleep 1.5
tmux -L "$sock" kill-server 2>/dev/null || true
echo "after one more save: $(ls -A "$work/game" | grep -c '^\.' || true) temporary files left"
