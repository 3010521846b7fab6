#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package as a packager, a software centre and a first-time player
# meet it: build it, lint it, install it into a scratch root, ask for the
# version, start the launcher there for the first time in an 80 x 25 tmux
# pane, check the desktop entry and the metadata, hand the launcher what a
# desktop and a full disk hand it, and, on an X server, open the window from
# the desktop entry without any font file and see a runtime error in a box.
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

# scripts/package runs lintian --pedantic -I -E (as nobody when root): no tag at all.
if grep -E '^[EWIPXCO]: ' "$work/deb/lintian.txt"; then fail "lintian reports the lines above"; fi

# Programs in /usr/games, data in /usr/share/games, a man page per command,
# the desktop entry with its icon, every hicolor size.
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/games/tumbgame ./usr/games/tmbclean ./usr/games/tumbarok \
  ./usr/share/games/tumbarok/tumblang.dat ./usr/share/games/tumbarok/tmbPfile.dat \
  ./usr/share/man/man6/tumbgame.6.gz ./usr/share/man/man6/tmbclean.6.gz ./usr/share/man/man6/tumbarok.6.gz \
  ./usr/share/applications/org.example.tumbarok.desktop ./usr/share/metainfo/org.example.tumbarok.metainfo.xml \
  ./usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/tumbarok.png; do
  grep -qxF "$path" <<<"$listing" || fail "the package lacks $path"
done
if grep -q '^\./usr/bin/' <<<"$listing"; then fail "programs in /usr/bin"; fi
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libtinfo; do grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"; done
# The PC font is built in: nothing to recommend, nothing to need.
[ -z "$(dpkg-deb -f "$deb" Recommends)" ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
if grep -q console <<<"$depends"; then fail "Depends: $depends"; fi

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


# The desktop entry: valid, in the game's five languages, starting the
# window, under the class the window gives itself, with the reset action.
id=org.example.tumbarok
entry="$root/usr/share/applications/$id.desktop"
metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
key() { sed -n '/^\[Desktop Entry\]/,/^\[/p' "$entry" | sed -n "s/^$1=//p"; }
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate"
fi
for field in Name GenericName Comment Keywords; do
  [ -n "$(key "$field")" ] || fail "no $field"
  for lang in nl es de fy; do [ -n "$(key "$field\\[$lang\\]")" ] || fail "no $field[$lang]"; done
done
[ "$(key Terminal)" = false ] || fail "the desktop entry asks for a terminal: Terminal=$(key Terminal)"
exec_line=$(key Exec)
grep -q -- '--window' <<<"$exec_line" || fail "the desktop entry does not start the window: Exec=$exec_line"
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$(key Icon).png" ] || fail "no icon for Icon=$(key Icon)"
[ "$(key StartupWMClass)" = "$id" ] || fail "StartupWMClass=$(key StartupWMClass), not $id"
[ "$(key Actions)" = "reset-list;" ] || fail "Actions=$(key Actions)"
reset_exec=$(sed -n '/^\[Desktop Action reset-list\]/,/^\[/s/^Exec=//p' "$entry")
[ "$reset_exec" = "tumbarok --window --reset-list" ] || fail "the reset action runs '$reset_exec'"
sed -n '/^\[Desktop Action reset-list\]/,$p' "$entry" | grep -q '^Name\[fy\]=' || fail "the reset action has no Frisian name"

# The software centres' metadata names the entry, and appstream takes it.
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "no launchable $id.desktop"
grep -q '<release version="2.42"' "$metainfo" || fail "no release 2.42 in the metainfo"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.txt" 2>&1 || {
    cat "$work/appstream.txt"
    fail "appstreamcli validate"
  }
fi
echo "desktop entry and metainfo: valid, five languages, class $id, action reset-list"

# The launcher as a desktop and a disk hand it the world: each case a
# command, the status it must end with and what the folder must hold after.
launcher="$games/tumbarok"
case_home="$work/case-home"
launch() { # <env assignments...> -- <args...>: runs the launcher from a scratch folder
  local assigns=()
  while [ "$1" != -- ]; do assigns+=("$1"); shift; done
  shift
  (cd "$work/cwd" && env -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY "${assigns[@]}" "$launcher" "$@" \
    </dev/null >"$work/launch.out" 2>"$work/launch.err")
}
expect() { # <status> <what>: the last launch's status was <status>, with one line on stderr
  local got=$1 want=$2 what=$3
  [ "$got" = "$want" ] || { cat "$work/launch.err"; fail "$what: status $got, not $want"; }
  if [ "$want" != 0 ] && [ "$(wc -l <"$work/launch.err")" != 1 ]; then
    cat "$work/launch.err"
    fail "$what: not one line"
  fi
}
mkdir -p "$work/cwd"
rm -rf "$case_home"
launch HOME="$case_home" -- --terminal --window; expect $? 64 "--terminal --window"
launch HOME="$case_home" -- --reset-list --frobnicate; expect $? 64 "--reset-list --frobnicate"
launch HOME="$case_home" -- --check; expect $? 64 "--check alone"
launch HOME="$case_home" -- --replay; expect $? 64 "--replay without a file"
launch HOME="$case_home" -- --replay a.rec --reset-list; expect $? 64 "--replay --reset-list"
[ -e "$case_home" ] && fail "a bad command line touched the home"
# A replay's relative FILE is the one named from where the launcher started,
# though the game runs in the game folder.
mkdir -p "$work/cwd/sub"
printf 'TMBR\001' >"$work/cwd/sub/cut.rec"
launch HOME="$case_home" -- --replay sub/cut.rec --check; expect $? 65 "--replay of a damaged file"
[ "$(cat "$work/launch.err")" = "tumbgame: $work/cwd/sub/cut.rec: cut short in its header" ] ||
  fail "--replay sub/cut.rec: $(cat "$work/launch.err")"
launch HOME="$case_home" -- --replay="$work/cwd/sub/none.rec"; expect $? 66 "--replay of a missing file"
rm -rf "$work/cwd/sub" "$case_home"
env -i PATH="$PATH" sh -c "cd '$work/cwd' && exec '$launcher' --terminal" </dev/null 2>"$work/launch.err"
expect $? 3 "HOME unset"
grep -q '^Runtime error 3: ' "$work/launch.err" || fail "HOME unset: $(cat "$work/launch.err")"
[ -z "$(ls -A "$work/cwd")" ] || fail "HOME unset: the launcher made $(ls -A "$work/cwd")"
# A relative XDG_DATA_HOME is ignored: the folder is made under HOME.
launch HOME="$case_home" XDG_DATA_HOME=rel/data -- --terminal; expect $? 1 "XDG_DATA_HOME=rel/data (no terminal)"
[ -z "$(ls -A "$work/cwd")" ] || fail "XDG_DATA_HOME=rel/data was used: $(ls -A "$work/cwd")"
[ -s "$case_home/.local/share/tumbarok/tumblang.dat" ] || fail "XDG_DATA_HOME=rel/data: no folder under HOME"
# An empty file, as an old full disk left it, is seeded again; a player's file is kept.
: >"$case_home/.local/share/tumbarok/tumblang.dat"
printf '\005' >"$case_home/.local/share/tumbarok/TMBPFILE.DAT"
rm "$case_home/.local/share/tumbarok/tmbPfile.dat"
launch HOME="$case_home" -- --terminal; expect $? 1 "an empty language file (no terminal)"
cmp -s "$case_home/.local/share/tumbarok/tumblang.dat" "$root/usr/share/games/tumbarok/tumblang.dat" ||
  fail "the empty language file was not seeded again"
[ "$(ls "$case_home/.local/share/tumbarok" | grep -ic '^tmbpfile.dat$')" = 1 ] || fail "a second spelling was seeded"
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
  # A full disk at the first start, then freed; a read-only one. In a
  # mount namespace of its own, so nothing stays mounted.
  unshare -m bash -c '
    set -u
    disk=$1 launcher=$2 defaults=$3
    mkdir -p "$disk" && mount -t tmpfs -o size=64k tmpfs "$disk" || exit 90
    dd if=/dev/zero of="$disk/filler" bs=1k count=64 2>/dev/null
    cd /
    XDG_DATA_HOME="$disk/data" "$launcher" --terminal </dev/null 2>"$disk.err"
    status=$?
    [ "$status" = 101 ] || { echo "full disk: status $status: $(cat "$disk.err")"; exit 91; }
    grep -q "^Runtime error 101: .*: No space left on device$" "$disk.err" || { cat "$disk.err"; exit 92; }
    [ -z "$(ls -A "$disk/data/tumbarok")" ] || { ls -la "$disk/data/tumbarok"; exit 93; }
    rm "$disk/filler"
    XDG_DATA_HOME="$disk/data" "$launcher" --terminal </dev/null 2>/dev/null
    for f in "$defaults"/*.dat; do cmp -s "$f" "$disk/data/tumbarok/${f##*/}" || exit 94; done
    rm -rf "$disk/data"
    mkdir "$disk/data"
    mount -o remount,ro "$disk"
    XDG_DATA_HOME="$disk/data" "$launcher" --terminal </dev/null 2>"$disk.err"
    status=$?
    [ "$status" = 5 ] || { echo "read-only disk: status $status: $(cat "$disk.err")"; exit 95; }
    grep -q "^Runtime error 5: .*: Read-only file system$" "$disk.err" || { cat "$disk.err"; exit 96; }
  ' - "$work/disk" "$launcher" "$root/usr/share/games/tumbarok" || fail "full or read-only disk: case $?"
  echo "launcher: bad command lines, replays, HOME unset, relative XDG_DATA_HOME, an empty file, full and read-only disks"
else
  echo "launcher: bad command lines, replays, HOME unset, relative XDG_DATA_HOME, an empty file (disks need root)"
fi

# On an X server: the desktop entry's command opens the window from a fresh
# home with the PC font's folder hidden (as root, in a mount namespace), under
# the entry's class; a runtime error while it is open shows a box titled
# Tumbarok, and the status follows the box's dismissal.
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v xprop >/dev/null ||
  ! command -v xwininfo >/dev/null; then
  echo "desktop start not tried: Xvfb, xdotool, xprop or xwininfo is missing"
  echo "PASS"
  exit 0
fi
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" </dev/null >/dev/null 2>&1 &
xvfb=$!
trap 'tmux -L "$socket" kill-server 2>/dev/null; kill "$xvfb" 2>/dev/null' EXIT
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -1 "$work/display")"
[ "$display" != ":" ] || fail "Xvfb did not start"
# The windows named Tumbarok, in decimal (xdotool does not match the message
# box's name, which is UTF8_STRING; xwininfo does).
windows() {
  DISPLAY="$display" xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Tumbarok\":" {print $1}' |
    while read -r id; do printf '%d\n' "$id"; done
}
wait_windows() { # <count>: until that many windows named Tumbarok stand
  for _ in $(seq 1 100); do [ "$(windows | wc -l)" -ge "$1" ] && return 0; sleep 0.1; done
  return 1
}
hide_fonts=()
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
  hide_fonts=(unshare -m sh -c 'mount -t tmpfs tmpfs /usr/share/consolefonts && exec "$@"' -)
fi
desktop_start() { # <home> <command>: as a desktop's menu starts it
  (cd / && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_DATA_HOME HOME="$1" DISPLAY="$display" \
    SDL_AUDIODRIVER=dummy PATH="$games:$PATH" "${hide_fonts[@]}" sh -c "exec $2") </dev/null >"$work/desktop.out" 2>&1 &
}
desk="$work/desktop-home"
mkdir -p "$desk"
desktop_start "$desk" "$exec_line"
program=$!
wait_windows 1 || { cat "$work/desktop.out"; fail "the desktop entry's command opened no window"; }
window=$(windows | head -1)
class=$(DISPLAY="$display" xprop -id "$window" WM_CLASS)
icon=$(DISPLAY="$display" xprop -id "$window" _NET_WM_ICON | head -2)
kill "$program" 2>/dev/null
wait "$program" 2>/dev/null
grep -q "\"$id\", \"$id\"" <<<"$class" || fail "the window's class: $class"
grep -q 'Icon (64 x 64)' <<<"$icon" || fail "the window has no icon: $icon"
[ -f "$desk/.local/share/tumbarok/tumblang.dat" ] || fail "the desktop start prepared no game folder"
echo "desktop start: '$exec_line' opened the window (class $id)${hide_fonts:+ with /usr/share/consolefonts hidden}"

# The entry's action opens the reset tool's window on the player's folder.
printf 'x' >"$desk/.local/share/tumbarok/tmbPfile.dat"
desktop_start "$desk" "$reset_exec"
program=$!
wait_windows 1 || { cat "$work/desktop.out"; fail "the reset action opened no window"; }
window=$(windows | head -1)
DISPLAY="$display" xdotool windowfocus --sync "$window" 2>/dev/null
sleep 1
DISPLAY="$display" xdotool key 1
for _ in $(seq 1 50); do [ "$(wc -c <"$desk/.local/share/tumbarok/tmbPfile.dat")" = 3120 ] && break; sleep 0.1; done
kill "$program" 2>/dev/null
wait "$program" 2>/dev/null
[ "$(wc -c <"$desk/.local/share/tumbarok/tmbPfile.dat")" = 3120 ] || fail "the reset action's tool did not clean list 1"
echo "desktop action: '$reset_exec' cleaned list 1 in the player's folder"

# A game folder without the score lists: Esc in the level choice goes to the
# score list, which is not there: runtime error 2, in a box.
mkdir -p "$work/nolists"
cp "$root/usr/share/games/tumbarok/tumblang.dat" "$work/nolists/"
(cd "$work/nolists" && exec env -u WAYLAND_DISPLAY DISPLAY="$display" SDL_AUDIODRIVER=dummy \
  "$games/tumbgame" --window) </dev/null >"$work/box.out" 2>&1 &
program=$!
wait_windows 1 || { cat "$work/box.out"; fail "tumbgame --window opened no window"; }
game_window=$(windows | head -1)
DISPLAY="$display" xdotool windowfocus --sync "$game_window" 2>/dev/null
box=""
for keys in Return Return Escape; do
  sleep 1.5
  DISPLAY="$display" xdotool key "$keys"
done
wait_windows 2 && box=$(windows | grep -vx "$game_window" | head -1)
[ -n "$box" ] || { cat "$work/box.out"; fail "no message box beside the game's window"; }
kill -0 "$program" 2>/dev/null || fail "the program ended before the box was dismissed"
command -v import >/dev/null && DISPLAY="$display" import -window root "$work/box.png" 2>/dev/null
DISPLAY="$display" xdotool windowfocus --sync "$box" 2>/dev/null
DISPLAY="$display" xdotool key --window "$box" Return
for _ in $(seq 1 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
wait "$program"
status=$?
[ "$status" = 2 ] || { cat "$work/box.out"; fail "status $status after the box, not 2"; }
grep -q '^Runtime error 2: ' "$work/box.out" || fail "stderr lacks the line: $(cat "$work/box.out")"
echo "runtime error in the window: a box titled Tumbarok ($work/box.png), then status 2"
echo "PASS"
