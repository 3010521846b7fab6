#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan) and runs each
# for a bounded time. Installs nothing.
#   FUZZ_SECONDS  time per target (default 60)
#   FUZZ_BUILD    build folder (default <source>/build-fuzz)
#   FUZZ_WORK     corpora and crash files (default $FUZZ_BUILD/fuzz-work)
# Exit status 0 when every target ran its time without a finding.
# Usage: fuzz/run.sh
set -eu
. "$(dirname "$0")/../scripts/lib/help.sh"; answer_help "$0" "${1:-}"

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD:-$source_dir/build-fuzz}
work=${FUZZ_WORK:-$build/fuzz-work}

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz/run.sh: clang++ not found; the fuzz targets need clang with libFuzzer (package clang)" >&2
    exit 2
fi

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DTUMBAROK_FUZZ=ON -DTUMBAROK_SANITIZE=ON -DTUMBAROK_TESTS=OFF >/dev/null
ninja -C "$build" fuzz_key_decoder fuzz_score_file fuzz_recording fuzz_submission tmbseed tmbautorec

for target in fuzz_key_decoder fuzz_score_file fuzz_recording fuzz_submission; do
    mkdir -p "$work/seed_$target" "$work/corpus_$target"
done
mkdir -p "$work/crashes"

# Seeds: the keys a terminal sends, and a default score list (whole, one that
# a result enters, one record short).
k="$work/seed_fuzz_key_decoder"
printf 'abc\r\n\177\010\t' >"$k/plain"
printf '\033[A\033[B\033[C\033[D\033OH\033OF\033[2~\033[3~\033[5~\033[6~' >"$k/cursor"
printf '\033OP\033OQ\033[15~\033[21~\033[[A\033[[E' >"$k/function"
printf '\033[1;5A\033[57362u\033]11;rgb:0/0/0\007\033P1$r\033\\\033[?1;2c' >"$k/replies"
printf '\303\251\303\261\302\241\342\226\221\360\237\230\200\303' >"$k/utf8"
printf '\033\376\040\033\033\376\040\033\033x\033\303\251\023q\032\003' >"$k/escapes"
rm -rf "$work/seed_tmp"
"$build/tools/seed/tmbseed" "$work/seed_tmp" >/dev/null
s="$work/seed_fuzz_score_file"
cp "$work/seed_tmp/tmbPfile.dat" "$s/default"
{ cat "$work/seed_tmp/tmbPfile.dat"; printf '\001\350\003\005\000'; } >"$s/enters"
head -c 3119 "$work/seed_tmp/tmbPfile.dat" >"$s/short"
rm -rf "$work/seed_tmp"

# Seeds: a minute's game of + from level 1 and of : from level 18 by the
# automatic player (about 1 KB each), whole and as their bare tapes.
r="$work/seed_fuzz_recording"
for game in "1 1" "4 18"; do
    set -- $game
    rm -rf "$work/seed_tmp"
    "$build/tools/auto_player/tmbautorec" "$work/seed_tmp" --variant "$1" --level "$2" --minutes 1 >/dev/null
    cp "$work/seed_tmp"/tmb?last.rec "$r/game-$1"
    # The tape follows the header, the list (each name with its length
    # before it) and the two counts.
    tape=$(od -An -v -tu1 "$r/game-$1" | awk '{ for (i = 1; i <= NF; i++) b[n++] = $i }
        END { at = 7 + b[6] + 18; for (k = 0; k < 12; k++) at += 5 + b[at + 4]; print at + 8 }')
    tail -c +"$((tape + 1))" "$r/game-$1" >"$r/tape-$1"
done
rm -rf "$work/seed_tmp"
# The list server reads the same recordings as submissions.
cp "$r"/game-* "$work/seed_fuzz_submission/"

status=0
run() {
    target=$1
    shift
    echo "== $target: $seconds s"
    if "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/crashes/$target-" "$@" \
        "$work/corpus_$target" "$work/seed_$target" >"$work/$target.log" 2>&1; then
        grep -E '^(Done|stat::number_of_executed_units)' "$work/$target.log" || true
    else
        status=1
        echo "fuzz/run.sh: $target found a fault; log $work/$target.log, input in $work/crashes/" >&2
        tail -n 40 "$work/$target.log" >&2
    fi
}
run fuzz_key_decoder -max_len=1024
run fuzz_score_file -max_len=3200 -len_control=0
# A replay that does not end is a finding, not a spent budget.
run fuzz_recording -max_len=8192 -timeout=10
run fuzz_submission -max_len=8192 -timeout=10
exit $status
