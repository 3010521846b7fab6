#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the page (scripts/web --build-only) and prints its figures.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
"$here/scripts/web" --build-only >/dev/null
exec node "$here/bench/web/run.mjs" "$here/build-web/site"
