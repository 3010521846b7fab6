#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package as a packager and a first-time player meet it: build it,
# run lintian, install it into a scratch root, ask for the version and start
# the launcher there for the first time in an 80 x 25 tmux pane.
# Usage: package_test.sh <source-dir> <work-dir>; exit 77 = skipped.
set -uo pipefail
src=$1
work=$2

for tool in dpkg-buildpackage dh lintian dpkg tmux git; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup installs it)"
    exit 77
  fi
done

fail() {
  echo "FAIL: $*"
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
"$src/scripts/package" "$work/deb" >"$work/package.out" 2>&1 || {
  cat "$work/package.out"
  fail "the package did not build"
}
deb=$(ls "$work"/deb/tumbarok_2.42_*.deb 2>/dev/null) || fail "no tumbarok_2.42_<arch>.deb"
[ "$(basename "$deb")" = "tumbarok_2.42_$(dpkg --print-architecture).deb" ] || fail "package name $deb"

# Errors and warnings fail; informational and pedantic tags are in lintian.txt.
if grep -E '^[EW]: ' "$work/deb/lintian.txt"; then fail "lintian reports the lines above"; fi

# Programs in /usr/games, data in /usr/share/games, a man page per command,
# the desktop entry with its icon, every hicolor size.
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/games/tumbgame ./usr/games/tmbclean ./usr/games/tumbarok \
  ./usr/share/games/tumbarok/tumblang.dat ./usr/share/games/tumbarok/tmbPfile.dat \
  ./usr/share/man/man6/tumbgame.6.gz ./usr/share/man/man6/tmbclean.6.gz ./usr/share/man/man6/tumbarok.6.gz \
  ./usr/share/applications/tumbarok.desktop \
  ./usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/tumbarok.png; do
  grep -qxF "$path" <<<"$listing" || fail "the package lacks $path"
done
if grep -q '^\./usr/bin/' <<<"$listing"; then fail "programs in /usr/bin"; fi
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libtinfo; do grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"; done

# A scratch root with an empty package database. The libraries come from the
# host, so the dependencies are not installed there.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless --log=/dev/null \
  -i "$deb" >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out"; fail "dpkg could not install it"; }
dpkg --root="$root" -s tumbarok | grep -q '^Status: install ok installed' || fail "not installed"

games="$root/usr/games"
version=$("$games/tumbarok" --version) || fail "tumbarok --version exit $?"
[ "$(head -1 <<<"$version")" = "Tumbarok 2.42" ] || fail "tumbarok --version: $version"
grep -q "Debian package 2.42" <<<"$version" || fail "the build is not named: $version"
echo "$version"

home="$work/home"
mkdir -p "$home"
folder="$home/.local/share/tumbarok"
HOME="$home" "$games/tumbarok" --frobnicate 2>"$work/err.txt" && fail "an unknown option was accepted"
[ -e "$folder" ] && fail "a bad command line prepared the game folder"

# First start: the folder is filled and the title screen comes up.
socket="tmbpkg-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null' EXIT
cat >"$work/start.sh" <<START
cd /
export HOME='$home' TERM=tmux-256color LANG=C.UTF-8
unset XDG_DATA_HOME
'$games/tumbarok'
echo "PKG-EXIT=\$?"
exec sleep 600
START
LC_ALL=C.UTF-8 tmux -u -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s s "sh '$work/start.sh'"
seen=""
for _ in $(seq 1 100); do
  seen=$(LC_ALL=C.UTF-8 tmux -L "$socket" capture-pane -p -t s)
  grep -q "one moment please\|Enter = Continue" <<<"$seen" && break
  sleep 0.1
done
grep -q "one moment please\|Enter = Continue" <<<"$seen" || { echo "$seen"; fail "no title screen"; }
for name in tumblang.dat tmbPfile.dat tmbmfile.dat tmbKfile.dat tmbDfile.dat; do
  cmp -s "$folder/$name" "$root/usr/share/games/tumbarok/$name" || fail "$name not prepared"
done
tmux -L "$socket" send-keys -t s C-c
echo "first start: the title screen stood, the folder holds $(ls "$folder" | tr '\n' ' ')"

# The desktop entry starts the window, not a terminal that may be too small,
# with an icon of its name in the package.
entry="$root/usr/share/applications/tumbarok.desktop"
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Terminal)" = false ] || fail "the desktop entry asks for a terminal: Terminal=$(key Terminal)"
exec_line=$(key Exec)
grep -q -- '--window' <<<"$exec_line" || fail "the desktop entry does not start the window: Exec=$exec_line"
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$(key Icon).png" ] || fail "no icon for Icon=$(key Icon)"

# Started from a desktop (no terminal, a fresh home): the window comes up.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && [ -e /usr/share/consolefonts/default8x16.psf.gz ]; then
  desk="$work/desktop-home"
  mkdir -p "$desk"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" </dev/null >/dev/null 2>&1 &
  xvfb=$!
  trap 'tmux -L "$socket" kill-server 2>/dev/null; kill "$xvfb" 2>/dev/null' EXIT
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=":$(head -1 "$work/display")"
  [ "$display" != ":" ] || fail "Xvfb did not start"
  (cd / && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_DATA_HOME HOME="$desk" DISPLAY="$display" \
    SDL_AUDIODRIVER=dummy PATH="$games:$PATH" sh -c "exec $exec_line") \
    </dev/null >"$work/desktop.out" 2>&1 &
  program=$!
  window=$(DISPLAY="$display" timeout 10 xdotool search --sync --name '^Tumbarok$' 2>/dev/null | head -1)
  kill "$program" 2>/dev/null
  wait "$program" 2>/dev/null
  [ -n "$window" ] || { cat "$work/desktop.out"; fail "the desktop entry's command opened no window"; }
  [ -f "$desk/.local/share/tumbarok/tumblang.dat" ] || fail "the desktop start prepared no game folder"
  echo "desktop start: '$exec_line' opened the window"
else
  echo "desktop start not tried: Xvfb, xdotool or the PC font is missing"
fi
echo "PASS"
