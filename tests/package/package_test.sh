#!/usr/bin/env bash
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
echo "PASS"
