#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Every script of the tree parses and answers --help with its usage and
# status 0 through the one help printer (scripts/lib/help.sh), without doing
# anything else: run from a copy of the tree, which must stay as it was.
# So does each tool given after the source dir, run in an empty folder that
# must stay empty.
#   tests/process/scripts_help_test.sh <source dir> [tool...]
set -u
copy=$(mktemp -d) || exit 1
trap 'rm -rf "$copy"' EXIT
cp -a "$1/scripts" "$1/bench" "$1/fuzz" "$1/.ci" "$copy"/ || exit 1
cd "$copy" || exit 1
before=$(find . -printf '%p %s %T@\n' | LC_ALL=C sort)
status=0
for script in scripts/* bench/*.sh bench/*/*.sh fuzz/run.sh .ci/run; do
    [ -f "$script" ] || continue
    case "$(head -n 1 "$script")" in
        *bash*) shell=bash ;;
        *) shell=sh ;;
    esac
    # One without the printer would do its work instead: not run.
    if ! grep -q -e 'answer_help "\$0"' "$script"; then
        echo "$script: does not answer --help through scripts/lib/help.sh" >&2
        status=1
        continue
    fi
    if ! "$shell" -n "$script"; then
        echo "$script: does not parse" >&2
        status=1
        continue
    fi
    if ! out=$("$shell" "$script" --help </dev/null 2>&1); then
        echo "$script --help: exit status not 0" >&2
        status=1
    elif ! printf '%s\n' "$out" | grep -q "^Usage: $script"; then
        printf '%s --help: no "Usage: %s" line in\n%s\n' "$script" "$script" "$out" >&2
        status=1
    fi
done
after=$(find . -printf '%p %s %T@\n' | LC_ALL=C sort)
if [ "$before" != "$after" ]; then
    echo "--help changed the tree:" >&2
    printf '%s\n' "$before" >"$copy.before"; printf '%s\n' "$after" >"$copy.after"
    diff "$copy.before" "$copy.after" >&2; rm -f "$copy.before" "$copy.after"
    status=1
fi
shift
scratch=$copy/scratch-for-tools
for tool in "$@"; do
    mkdir "$scratch" || exit 1
    if ! out=$(cd "$scratch" && "$tool" --help </dev/null 2>&1); then
        echo "$tool --help: exit status not 0" >&2
        status=1
    elif ! printf '%s\n' "$out" | grep -qi "^usage: $(basename "$tool")"; then
        printf '%s --help: no usage line in\n%s\n' "$tool" "$out" >&2
        status=1
    fi
    if [ -n "$(ls -A "$scratch")" ]; then
        echo "$tool --help left: $(ls -A "$scratch")" >&2
        status=1
    fi
    rm -rf "$scratch"
done
exit $status
