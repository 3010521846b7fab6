# SPDX-License-Identifier: GPL-2.0-or-later
# Waiting for a tmux pane to show a text, for the benchmark scripts that
# drive the programs in a pane. Sourced after the caller has defined
# screen_text (prints the pane) and wait_name (names it in messages):
#   . scripts/lib/pane_wait.sh
#   wait_for PATTERN SECONDS     until the pane shows PATTERN (grep), else exit 1

now_ms() { echo $(($(date +%s%N) / 1000000)); }

wait_for() {
    local deadline=$(($(now_ms) + $2 * 1000))
    until screen_text | grep -q -- "$1"; do
        if [ "$(now_ms)" -gt "$deadline" ]; then
            echo "$wait_name: gave up waiting for \"$1\"; the screen was:" >&2
            screen_text >&2
            exit 1
        fi
        sleep 0.05
    done
}
