#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The package built as a build daemon builds it: in a fresh minimal Debian 12
# chroot holding only build-essential and the Build-Depends of debian/control,
# by a plain user, from the committed tree (git archive HEAD), with its unit
# tests. Run by hand as root (debootstrap, chroot and mounts need it); it
# fetches a few hundred MB, so CI runs package_test.sh's plain-user build in
# a copy of the tree instead.
# Usage: tests/package/chroot_build.sh <chroot-dir> [mirror]
#   the chroot is made once and kept; each run builds afresh in it
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/help.sh"; answer_help "$0" "${1:-}"
[ $# -ge 1 ] || { echo "usage: chroot_build.sh <chroot-dir> [mirror]" >&2; exit 64; }
[ "$(id -u)" = 0 ] || { echo "chroot_build.sh: needs root" >&2; exit 77; }
src=$(cd "$(dirname "$0")/../.." && pwd)
root=$(realpath -m "$1")
mirror=${2:-http://deb.debian.org/debian}
command -v debootstrap >/dev/null || { echo "chroot_build.sh: needs debootstrap" >&2; exit 77; }

[ -x "$root/usr/bin/apt-get" ] || debootstrap --variant=minbase bookworm "$root" "$mirror"
# The Build-Depends field's names, without versions, alternatives or profiles.
depends=$(sed -n '/^Build-Depends:/,/^[^ ]/{s/^Build-Depends://;/^[^ ]/d;p}' "$src/debian/control" |
  tr ',' '\n' | sed 's/<[^>]*>//g;s/([^)]*)//g;s/|.*//;s/ //g' | grep -v '^$' |
  sed 's/^debhelper-compat$/debhelper/' | tr '\n' ' ')
# shellcheck disable=SC2016 # expanded in the chroot
unshare -m bash -c '
  set -eu
  root=$1 src=$2 depends=$3
  mount -t proc proc "$root/proc"
  mount --bind /dev "$root/dev"
  chroot "$root" sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends build-essential dpkg-dev $depends" >"$root/apt.log"
  chroot "$root" sh -c "id builder >/dev/null 2>&1 || useradd -m builder"
  rm -rf "$root/home/builder/src" "$root"/home/builder/tumbarok*
  mkdir "$root/home/builder/src"
  git -C "$src" archive HEAD | tar -x -C "$root/home/builder/src"
  chroot "$root" chown -R builder:builder /home/builder/src
  chroot "$root" su builder -c "cd /home/builder/src && dpkg-buildpackage -b -us -uc -j6" >"$root/build.log" 2>&1 || {
    tail -40 "$root/build.log"
    exit 1
  }
' - "$root" "$src" "$depends"
grep 'tests passed' "$root/build.log"
ls "$root"/home/builder/tumbarok_*.deb
echo "PASS: built by $(chroot "$root" id -un builder) in $root"
