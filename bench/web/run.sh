#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the page (scripts/web --build-only) and prints its figures.
# Usage: bench/web/run.sh      (BENCH_SECONDS: length of each CPU sample)
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/help.sh"; answer_help "$0" "${1:-}"
here="$(cd "$(dirname "$0")/../.." && pwd)"
"$here/scripts/web" --build-only >/dev/null
exec node "$here/bench/web/run.mjs" "$here/build-web/site"
