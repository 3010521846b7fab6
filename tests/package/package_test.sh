#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package as a packager, a software centre and a first-time player
# meet it: build it as a plain user (as build daemons do), lint it, install it
# into a scratch root, ask for the version, start the launcher there for the
# first time in an 80 x 25 tmux pane, check the desktop entry and the
# metadata, hand the launcher what a desktop and a full disk hand it, and, on
# an X server, open the window from the desktop entry without any font file
# and see the launcher's failure and a runtime error in a box.
# Usage: package_test.sh <source-dir> <work-dir>; exit 77 = skipped.
set -uo pipefail
src=$1
work=$(realpath -m "$2")

for tool in dpkg-buildpackage dh lintian dpkg tmux git setpriv; do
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
# Built as a plain user: nobody, when the test runs as root (the unit tests
# that dh_auto_test runs must hold for any user), from a copy of the tree.
builds="$work/as-user"
mkdir -p "$builds"
as_user=()
if [ "$(id -u)" = 0 ]; then
  chown nobody:nogroup "$builds"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$builds" TMPDIR="$builds"
    GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0='*')
fi
"${as_user[@]}" "$src/scripts/package" "$builds/deb" >"$work/package.out" 2>&1 || {
  cat "$work/package.out"
  tail -60 "$builds/deb/build.log" 2>/dev/null
  fail "the package did not build as $("${as_user[@]}" id -un)"
}
grep -q 'ctest -L unit' "$builds/deb/build.log" || fail "the build ran no unit tests"
grep -q '100% tests passed' "$builds/deb/build.log" || fail "the unit tests did not all pass in the build"
echo "built as $("${as_user[@]}" id -un), its unit tests: $(grep -o '[0-9]*% tests passed, [0-9]* tests failed out of [0-9]*' "$builds/deb/build.log" | tail -1)"
deb=$(ls "$builds"/deb/tumbarok_2.42_*.deb 2>/dev/null) || fail "no tumbarok_2.42_<arch>.deb"
[ "$(basename "$deb")" = "tumbarok_2.42_$(dpkg --print-architecture).deb" ] || fail "package name $deb"

# scripts/package runs lintian --pedantic -I -E (as nobody when root): no tag at all.
if grep -E '^[EWIPXCO]: ' "$builds/deb/lintian.txt"; then fail "lintian reports the lines above"; fi

# One id, the build's default, names the entry, the metadata, the icon and
# the recordings' MIME file; the launcher's helpers are not commands.
id=$(sed -n 's/^set(TUMBAROK_APP_ID \([^ ]*\) CACHE.*/\1/p' "$src/CMakeLists.txt")
[ -n "$id" ] || fail "no TUMBAROK_APP_ID default in CMakeLists.txt"

# Programs in /usr/games, data in /usr/share/games, a man page per command,
# the desktop entry with its icon, every hicolor size.
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/games/tumbgame ./usr/games/tmbclean ./usr/games/tumbarok \
  ./usr/share/games/tumbarok/tumblang.dat ./usr/share/games/tumbarok/tmbPfile.dat \
  ./usr/share/man/man6/tumbgame.6.gz ./usr/share/man/man6/tmbclean.6.gz ./usr/share/man/man6/tumbarok.6.gz \
  "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
  "./usr/share/mime/packages/$id.xml" ./usr/libexec/tumbarok/tmbseed ./usr/libexec/tumbarok/tmbbox \
  ./usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/"$id.png"; do
  grep -qxF "$path" <<<"$listing" || fail "the package lacks $path"
done
if grep -q '^\./usr/bin/' <<<"$listing"; then fail "programs in /usr/bin"; fi
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libtinfo libx11-6 libxext6 libxcb1 libwayland-client0; do grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"; done
# The PC font is built in: nothing to recommend, nothing to need.
[ -z "$(dpkg-deb -f "$deb" Recommends)" ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
if grep -q console <<<"$depends"; then fail "Depends: $depends"; fi
built_using=$(dpkg-deb -f "$deb" Built-Using)
grep -qE '^console-data \(= [^)]+\)$' <<<"$built_using" || fail "Built-Using: $built_using"
# The package's addresses are the metadata's, and the upstream metadata's.
control_field() { sed -n "s/^$1: *//p" "$src/debian/control"; }
homepage=$(control_field Homepage) browser=$(control_field Vcs-Browser)
[ "$(dpkg-deb -f "$deb" Homepage)" = "$homepage" ] || fail "Homepage: $(dpkg-deb -f "$deb" Homepage)"
[ "$(control_field Vcs-Git)" = "$browser.git" ] || fail "Vcs-Git $(control_field Vcs-Git) is not $browser"
grep -qx "Repository-Browse: $browser" "$src/debian/upstream/metadata" || fail "upstream metadata: not $browser"
grep -qx "Repository: $browser.git" "$src/debian/upstream/metadata" || fail "upstream metadata: not $browser.git"
for dev in libx11-dev libxext-dev libxcb1-dev libwayland-dev; do
  grep -q "^ *$dev,\?\$" "$src/debian/control" || fail "Build-Depends lacks $dev"
done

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
# window by the launcher's full path (a menu without /usr/games on its PATH
# finds it), under the class the window gives itself, with the reset action
# and the recordings' type.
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
[ "$exec_line" = "/usr/games/tumbarok --window %f" ] || fail "the desktop entry starts Exec=$exec_line"
[ "$(key Icon)" = "$id" ] || fail "Icon=$(key Icon), not $id"
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$(key Icon).png" ] || fail "no icon for Icon=$(key Icon)"
[ "$(key StartupWMClass)" = "$id" ] || fail "StartupWMClass=$(key StartupWMClass), not $id"
[ "$(key MimeType)" = "application/x-tumbarok-recording;" ] || fail "MimeType=$(key MimeType)"
[ "$(key Actions)" = "reset-list;" ] || fail "Actions=$(key Actions)"
reset_exec=$(sed -n '/^\[Desktop Action reset-list\]/,/^\[/s/^Exec=//p' "$entry")
[ "$reset_exec" = "/usr/games/tumbarok --window --reset-list" ] || fail "the reset action runs '$reset_exec'"
# As a desktop runs them from the scratch root: the same full path there, and
# the entry's %f empty (started from the menu, not with a file).
exec_line=${exec_line/#\/usr\/games\//$games/}
exec_line=${exec_line% %f}
reset_exec=${reset_exec/#\/usr\/games\//$games/}
sed -n '/^\[Desktop Action reset-list\]/,$p' "$entry" | grep -q '^Name\[fy\]=' || fail "the reset action has no Frisian name"

# The software centres' metadata names the entry, and appstream takes it.
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "no launchable $id.desktop"
grep -q '<release version="2.42"' "$metainfo" || fail "no release 2.42 in the metainfo"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q '<id>org.example.tumbarok</id>' "$metainfo" || fail "the metainfo does not provide the old id"
grep -q "<url type=\"homepage\">$homepage</url>" "$metainfo" || fail "the metainfo's home page is not $homepage"
grep -q "<url type=\"vcs-browser\">$browser</url>" "$metainfo" || fail "the metainfo's repository is not $browser"
grep -q "<image>$browser/" "$metainfo" || fail "the screenshots are not in $browser"
for lang in nl es de fy; do grep -q "<summary xml:lang=\"$lang\">" "$metainfo" || fail "no summary in $lang"; done
grep -q '<mediatype>application/x-tumbarok-recording</mediatype>' "$metainfo" || fail "no recording media type"
# What the metadata says of its licence, debian/copyright says of the file.
license=$(sed -n 's:.*<metadata_license>\(.*\)</metadata_license>.*:\1:p' "$metainfo")
copyright=$(sed -n '/^Files: packaging\/tumbarok.metainfo.xml.in$/,/^$/s/^License: //p' "$src/debian/copyright")
[ "$license" = "FSFAP OR GPL-2.0-or-later" ] && [ "$copyright" = "FSFAP or GPL-2+" ] ||
  fail "metadata_license '$license' and debian/copyright '$copyright' disagree"
# The recordings' type: by its magic before its glob, known to the MIME database.
mime="$root/usr/share/mime/packages/$id.xml"
grep -q '<match type="string" offset="0" value="TMBR"/>' "$mime" || fail "no TMBR magic in $mime"
grep -q '<glob pattern="\*.rec"' "$mime" || fail "no *.rec glob in $mime"
if command -v update-mime-database >/dev/null && command -v gio >/dev/null; then
  mkdir -p "$work/mime/mime/packages"
  cp /usr/share/mime/packages/freedesktop.org.xml "$mime" "$work/mime/mime/packages/"
  update-mime-database "$work/mime/mime" >/dev/null 2>&1 || fail "update-mime-database refuses $mime"
  printf 'TMBR\001\000' >"$work/mime/game.bin"
  type=$(XDG_DATA_DIRS="$work/mime" XDG_DATA_HOME="$work/mime/none" gio info -a standard::content-type \
    "$work/mime/game.bin" 2>/dev/null | sed -n 's/.*standard::content-type: //p')
  [ "$type" = application/x-tumbarok-recording ] || fail "a recording's type is '$type'"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.txt" 2>&1 || {
    cat "$work/appstream.txt"
    fail "appstreamcli validate"
  }
fi
echo "desktop entry, metainfo and MIME type: valid, five languages, id $id, action reset-list"

# The launcher as a desktop and a disk hand it the world: each case a
# command, the status it must end with and what the folder must hold after.
launcher="$games/tumbarok"
case_home="$work/case-home"
launch() { # <env assignments...> -- <args...>: runs the launcher from a scratch folder
  local assigns=()
  while [ "$1" != -- ]; do assigns+=("$1"); shift; done
  shift
  (cd "$work/cwd" && env -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_MESSAGES -u LANG \
    "${assigns[@]}" "$launcher" "$@" \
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
# The seeder answers its usage without making a folder of that name.
(cd "$work/cwd" && "$root/usr/libexec/tumbarok/tmbseed" --help | grep -q '^Usage: tmbseed') || fail "tmbseed --help"
(cd "$work/cwd" && "$root/usr/libexec/tumbarok/tmbseed" --frobnicate 2>/dev/null)
[ $? = 64 ] || fail "tmbseed --frobnicate: not 64"
[ -z "$(ls -A "$work/cwd")" ] || fail "tmbseed --help made $(ls -A "$work/cwd")"
launch HOME="$case_home" -- --terminal --window; expect $? 64 "--terminal --window"
launch HOME="$case_home" -- --reset-list --frobnicate; expect $? 64 "--reset-list --frobnicate"
launch HOME="$case_home" -- --check; expect $? 64 "--check alone"
launch HOME="$case_home" -- --replay; expect $? 64 "--replay without a file"
launch HOME="$case_home" -- --replay a.rec --reset-list; expect $? 64 "--replay --reset-list"
[ -e "$case_home" ] && fail "a bad command line touched the home"
# A home that is not there is not made.
launch HOME="$case_home" -- --terminal; expect $? 3 "a missing HOME"
[ "$(cat "$work/launch.err")" = "Runtime error 3: $case_home: the home folder does not exist" ] ||
  fail "a missing HOME: $(cat "$work/launch.err")"
[ -e "$case_home" ] && fail "the launcher made the missing HOME"
mkdir "$case_home"
# A replay's relative FILE is the one named from where the launcher started,
# though the game runs in the game folder.
mkdir -p "$work/cwd/sub"
printf 'TMBR\001' >"$work/cwd/sub/cut.rec"
launch HOME="$case_home" -- --replay sub/cut.rec --check; expect $? 65 "--replay of a damaged file"
[ "$(cat "$work/launch.err")" = "tumbgame: $work/cwd/sub/cut.rec: cut short in its header" ] ||
  fail "--replay sub/cut.rec: $(cat "$work/launch.err")"
launch HOME="$case_home" -- --replay="$work/cwd/sub/none.rec"; expect $? 66 "--replay of a missing file"
# A file alone is a replay: what a file manager hands the desktop entry's %f.
launch HOME="$case_home" -- --window "$work/cwd/sub/cut.rec" --check; expect $? 64 "a file with --window --check"
launch HOME="$case_home" -- sub/cut.rec --check; expect $? 65 "a damaged file alone"
[ "$(cat "$work/launch.err")" = "tumbgame: $work/cwd/sub/cut.rec: cut short in its header" ] ||
  fail "sub/cut.rec alone: $(cat "$work/launch.err")"
launch HOME="$case_home" -- a.rec b.rec; expect $? 64 "two files"
rm -rf "$work/cwd/sub" "$case_home"
env -i PATH="$PATH" sh -c "cd '$work/cwd' && exec '$launcher' --terminal" </dev/null 2>"$work/launch.err"
expect $? 3 "HOME unset"
grep -q '^Runtime error 3: ' "$work/launch.err" || fail "HOME unset: $(cat "$work/launch.err")"
[ -z "$(ls -A "$work/cwd")" ] || fail "HOME unset: the launcher made $(ls -A "$work/cwd")"
# A relative XDG_DATA_HOME is ignored: the folder is made under HOME, and
# the folders made on the way are the player's alone.
mkdir -m 755 "$case_home"
launch HOME="$case_home" XDG_DATA_HOME=rel/data -- --terminal; expect $? 1 "XDG_DATA_HOME=rel/data (no terminal)"
[ -z "$(ls -A "$work/cwd")" ] || fail "XDG_DATA_HOME=rel/data was used: $(ls -A "$work/cwd")"
[ -s "$case_home/.local/share/tumbarok/tumblang.dat" ] || fail "XDG_DATA_HOME=rel/data: no folder under HOME"
modes=$(stat -c %a "$case_home" "$case_home/.local" "$case_home/.local/share" "$case_home/.local/share/tumbarok" | tr '\n' ' ')
[ "$modes" = "755 700 700 700 " ] || fail "folder modes (home, .local, share, tumbarok): $modes"
# The player's language on a first start, from the locale's message
# category; a stored choice stays whatever the locale. Each case: the
# environment, the language byte before (- for none), the byte after. A
# file whose name holds a line break and the name does not stop it.
languages=(
  "LANG=nl_NL.UTF-8|-|1" "LANG=es_AR.UTF-8|-|2" "LANG=fy_NL|-|5" "LANG=en_GB.UTF-8|-|3"
  "LANG=de_DE.UTF-8|-|3" "LANG=C.UTF-8|-|3" "LANG=|-|3" "LANG=nl_NL.UTF-8 LC_MESSAGES=es_ES.UTF-8|-|2"
  "LANG=es_ES.UTF-8 LC_MESSAGES=es_ES.UTF-8 LC_ALL=C|-|3" "LC_ALL=fy_NL.UTF-8 LANG=es_ES|-|5"
  "LANG=nl_NL.UTF-8|4|4" "LANG=es_ES.UTF-8|3|3"
)
for case in "${languages[@]}"; do
  IFS='|' read -r settings before after <<<"$case"
  data="$work/lang-data"
  rm -rf "$data"
  mkdir -p "$data/tumbarok"
  printf 'x' >"$data/tumbarok/junk
tumblang.dat"
  [ "$before" = - ] || printf "\\$(printf %03o "$before")" >"$data/tumbarok/tumblang.dat"
  # shellcheck disable=SC2086 # the settings are words
  launch HOME="$case_home" XDG_DATA_HOME="$data" $settings -- --terminal
  expect $? 1 "$settings (no terminal)"
  got=$(od -An -tu1 "$data/tumbarok/tumblang.dat" | tr -d ' ')
  [ "$got" = "$after" ] || fail "$settings with language $before: $got, not $after"
done
rm -rf "$data"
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
  echo "launcher: bad command lines, replays, HOME unset or missing, relative XDG_DATA_HOME, folder modes, ${#languages[@]} locales, an empty file, full and read-only disks"
else
  echo "launcher: bad command lines, replays, HOME unset or missing, relative XDG_DATA_HOME, folder modes, ${#languages[@]} locales, an empty file (disks need root)"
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
# Takes a picture of the screen, dismisses the message box <box> with Enter and
# waits for <program> to end; its status in $status.
dismiss() { # <box> <program> <picture>
  command -v import >/dev/null && DISPLAY="$display" import -window root "$3" 2>/dev/null
  DISPLAY="$display" xdotool windowfocus --sync "$1" 2>/dev/null
  DISPLAY="$display" xdotool key --window "$1" Return
  for _ in $(seq 1 50); do kill -0 "$2" 2>/dev/null || break; sleep 0.1; done
  wait "$2"
  status=$?
}
hide_fonts=()
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
  hide_fonts=(unshare -m sh -c 'mount -t tmpfs tmpfs /usr/share/consolefonts && exec "$@"' -)
fi
desktop_start() { # <home> <command>: as a desktop's menu starts it
  (cd / && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_DATA_HOME HOME="$1" DISPLAY="$display" \
    SDL_AUDIODRIVER=dummy "${hide_fonts[@]}" sh -c "exec $2") </dev/null >"$work/desktop.out" 2>&1 &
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

# The launcher's own failure from the menu: a file where a folder on the way
# should be. The programs' box shows it with the full path, under the game's
# class and process id, and the status follows its dismissal.
bad_home="$work/bad-home"
mkdir -p "$bad_home"
printf 'x' >"$bad_home/.local"
desktop_start "$bad_home" "$exec_line"
program=$!
wait_windows 1 || { cat "$work/desktop.out"; fail "the launcher's failure showed no box"; }
box=$(windows | head -1)
sleep 0.5
class=$(DISPLAY="$display" xprop -id "$box" WM_CLASS)
box_pid=$(DISPLAY="$display" xprop -id "$box" _NET_WM_PID)
dismiss "$box" "$program" "$work/launcher-box.png"
grep -q "\"$id\", \"$id\"" <<<"$class" || fail "the launcher's box has the class '$class'"
grep -q '= [0-9]' <<<"$box_pid" || fail "the launcher's box has no process id: $box_pid"
[ "$status" = 3 ] || { cat "$work/desktop.out"; fail "status $status after the launcher's box, not 3"; }
[ "$(cat "$work/desktop.out")" = "Runtime error 3: $bad_home/.local/share: Not a directory" ] ||
  fail "the launcher's failure said: $(cat "$work/desktop.out")"
echo "launcher's failure from the menu: a box under class $id ($work/launcher-box.png), then status 3"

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
dismiss "$box" "$program" "$work/box.png"
[ "$status" = 2 ] || { cat "$work/box.out"; fail "status $status after the box, not 2"; }
grep -q '^Runtime error 2: ' "$work/box.out" || fail "stderr lacks the line: $(cat "$work/box.out")"
echo "runtime error in the window: a box titled Tumbarok ($work/box.png), then status 2"
echo "PASS"
