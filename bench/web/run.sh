#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the page (scripts/web --build-only) and prints its figures.
# Usage: bench/web/run.sh      (BENCH_SECONDS: length of each CPU sample)
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '3,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
here="$(cd "$(dirname "$0")/../.." && pwd)"
"$here/scripts/web" --build-only >/dev/null
exec node "$here/bench/web/run.mjs" "$here/build-web/site"
