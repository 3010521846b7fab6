#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Every script of the tree parses and answers --help with its usage and
# status 0, without doing anything else.
#   tests/process/scripts_help_test.sh <source dir>
set -u
cd "$1" || exit 1
status=0
for script in scripts/* bench/*.sh bench/*/*.sh fuzz/run.sh .ci/run; do
    [ -f "$script" ] || continue
    case "$(head -n 1 "$script")" in
        *bash*) shell=bash ;;
        *) shell=sh ;;
    esac
    # One without the option would do its work instead: not run.
    if ! grep -q -e '-h|--help)' "$script"; then
        echo "$script: no -h|--help case" >&2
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
exit $status
