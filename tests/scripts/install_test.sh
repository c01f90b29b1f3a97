#!/usr/bin/env bash
# Installs into a temporary prefix, validates the desktop integration files, and starts the
# installed launcher in a real X server as a user's first and later runs would.
#   install_test.sh <build dir> <source dir>     exit 77: a needed tool is missing
set -euo pipefail

build=$(readlink -f -- "$1")
src=$(readlink -f -- "$2")
app_id=org.brenvik.Account

for tool in desktop-file-validate appstreamcli Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/deps --test)"
    exit 77
  fi
done

# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The install directories as this build was configured (GNUInstallDirs' defaults otherwise).
cache_value() {
  local value
  value=$(sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt")
  printf '%s' "${value:-$2}"
}
bindir=$(cache_value CMAKE_INSTALL_BINDIR bin)
libexecdir=$(cache_value CMAKE_INSTALL_LIBEXECDIR libexec)
datadir=$(cache_value CMAKE_INSTALL_DATADIR share)
version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")

# The tree is moved after installing: the launcher must find its programs wherever it lands.
prefix=$work/prefix
env -u DESTDIR cmake --install "$build" --prefix "$work/staged" >"$work/install.log" 2>&1 ||
  die "cmake --install failed: $(cat "$work/install.log")"
mv -- "$work/staged" "$prefix"

# --- What is installed where ---------------------------------------------------------------
for program in bookinit main; do
  [ -x "$prefix/$libexecdir/brenvik/$program" ] || fail "$libexecdir/brenvik/$program not installed"
  [ ! -e "$prefix/$bindir/$program" ] || fail "$program must not be on PATH ($bindir)"
done
[ -x "$prefix/$bindir/brenvik" ] || fail "launcher $bindir/brenvik not installed"
for picture in catlogin.jpg menu_im.png cat.jpg kitten.jpg kitten2.jpg brenvik.png; do
  cmp -s "$src/images/$picture" "$prefix/$datadir/brenvik/images/$picture" ||
    fail "picture $picture not installed as in images/"
done

desktop=$prefix/$datadir/applications/$app_id.desktop
metainfo=$prefix/$datadir/metainfo/$app_id.metainfo.xml
[ -f "$desktop" ] || die "menu entry $desktop not installed"
[ -f "$metainfo" ] || die "AppStream file $metainfo not installed"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli rejects $metainfo: $(cat "$work/appstream.log")"

desktop_key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(desktop_key Exec)" = brenvik ] || fail "menu entry does not start the launcher brenvik"
[ "$(desktop_key Icon)" = "$app_id" ] || fail "menu entry icon is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "AppStream launchable does not name $app_id.desktop"
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$newest" = "$version" ] || fail "newest AppStream release is '$newest', the project is '$version'"

# Every themed size has a PNG of exactly that size (the width and height in its IHDR chunk).
png_size() { od -An -tu4 --endian=big -j16 -N8 "$1" | awk '{ print $1 "x" $2 }'; }
icons=$prefix/$datadir/icons/hicolor
for size in 16 24 32 48 64 128 256; do
  icon=$icons/${size}x${size}/apps/$app_id.png
  if [ ! -f "$icon" ]; then
    fail "icon $icon not installed"
  elif [ "$(png_size "$icon")" != "${size}x${size}" ]; then
    fail "icon $icon is $(png_size "$icon"), not ${size}x${size}"
  fi
done
grep -q '<svg' "$icons/scalable/apps/$app_id.svg" 2>/dev/null || fail "scalable icon not installed"

# --- The launcher in a real X server -------------------------------------------------------
start_xvfb

# Runs the launcher as a user would with the given extra environment, waits for the login
# window, and leaves the window's id in $window and the launcher's (then main's) pid in $app.
launcher=$prefix/$bindir/brenvik
launch() {
  # A bus address where no bus is: without one, the D-Bus library would launch a bus of its
  # own that outlives the test.
  env -u XDG_DATA_HOME -u BRENVIK_HOME -u BOOKINIT_PASSWORD -u AT_SPI_BUS_ADDRESS \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus" HOME="$work/home" \
    DISPLAY="$display" QT_QPA_PLATFORM=xcb "$@" "$launcher" >"$work/launch.log" 2>&1 &
  app=$!
  pids+=("$app")
  wait_for_window "Login System" "$app" "$work/launch.log"
}
# Ends the program and waits until its window has gone, so the next run finds only its own.
quit() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}
# Runs one statement on a ledger, commits, and prints the first value of its first row.
sql() {
  /usr/bin/python3 -c 'import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
row = db.execute(sys.argv[2]).fetchone()
db.commit()
print(row[0] if row else "")' "$@"
}

# First run in a fresh home: the default data folder, made and seeded.
folder=$work/home/.local/share/brenvik
launch
[ "$(sql "$folder/brenvik.db" 'SELECT count(*) FROM chartac')" = 24 ] ||
  fail "first run did not seed $folder/brenvik.db"
[ "$(readlink -f -- "$folder/images")" = "$(readlink -f -- "$prefix/$datadir/brenvik/images")" ] ||
  fail "$folder/images does not lead to the installed pictures"
leftovers=$(find "$folder" -mindepth 1 -maxdepth 1 -name '.*')
[ -z "$leftovers" ] || fail "first run left scratch files: $leftovers"
# The books and the password hashes are the user's alone.
[ "$(stat -c %a -- "$folder")" = 700 ] || fail "data folder is mode $(stat -c %a -- "$folder")"
[ "$(stat -c %a -- "$folder/brenvik.db")" = 600 ] ||
  fail "ledger is mode $(stat -c %a -- "$folder/brenvik.db")"
if command -v xprop >/dev/null; then
  DISPLAY="$display" xprop -id "$window" WM_CLASS | grep -qF "\"$(desktop_key StartupWMClass)\"" ||
    fail "window class $(DISPLAY="$display" xprop -id "$window" WM_CLASS) does not match StartupWMClass"
fi
quit

# A later run keeps the ledger, and mends a pictures link left by an installation since removed.
sql "$folder/brenvik.db" "INSERT INTO gl_tran (ac_id, amount) VALUES ('1100', '12.5')" >/dev/null
ln -sfn -- "$work/removed/share/brenvik/images" "$folder/images"
launch
[ "$(sql "$folder/brenvik.db" "SELECT count(*) FROM gl_tran WHERE amount = '12.5'")" = 1 ] ||
  fail "a later run replaced the existing ledger"
[ "$(readlink -f -- "$folder/images")" = "$(readlink -f -- "$prefix/$datadir/brenvik/images")" ] ||
  fail "a later run left $folder/images pointing at $(readlink -- "$folder/images")"
quit

# XDG_DATA_HOME moves the data folder; BRENVIK_HOME overrides both. A launcher linked from
# elsewhere on PATH still finds the installation.
mkdir "$work/elsewhere"
ln -s -- "$prefix/$bindir/brenvik" "$work/elsewhere/brenvik"
launcher=$work/elsewhere/brenvik
launch XDG_DATA_HOME="$work/xdg"
[ -f "$work/xdg/brenvik/brenvik.db" ] || fail "XDG_DATA_HOME/brenvik/brenvik.db not made"
quit
launch XDG_DATA_HOME="$work/xdg2" BRENVIK_HOME="$work/books/second"
[ -f "$work/books/second/brenvik.db" ] || fail "BRENVIK_HOME/brenvik.db not made"
[ -L "$work/books/second/images" ] || fail "BRENVIK_HOME/images not linked"
[ ! -e "$work/xdg2/brenvik" ] || fail "BRENVIK_HOME did not override XDG_DATA_HOME"
quit

# A data folder left open to others is made private, and the empty brenvik.db that main leaves
# behind when it is started without a ledger is seeded like a missing one.
books=$work/books/open
mkdir -p -- "$books" && chmod 0755 -- "$books"
: >"$books/brenvik.db"
launch BRENVIK_HOME="$books"
[ "$(stat -c %a -- "$books")" = 700 ] || fail "an existing data folder stayed mode $(stat -c %a -- "$books")"
[ "$(sql "$books/brenvik.db" 'SELECT count(*) FROM chartac' 2>/dev/null)" = 24 ] ||
  fail "an empty brenvik.db was passed on to main instead of being seeded"
[ "$(stat -c %a -- "$books/brenvik.db")" = 600 ] || fail "the seeded ledger is not mode 600"
quit

# A first run that cannot finish stops with a message before starting main, and leaves no
# ledger. Without a display a wrongly started main ends at once; the timeout bounds the rest.
touch "$work/a-file"
while IFS='|' read -r case_name setting books message; do
  status=0
  env -u XDG_DATA_HOME -u DISPLAY HOME="$work/home" BRENVIK_HOME="$books" "$setting" \
    timeout 60 "$launcher" >"$work/fail.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "$case_name: launcher reported success"
  grep -qF "$message" "$work/fail.log" || fail "$case_name: no clear message: $(cat "$work/fail.log")"
  [ ! -e "$books/brenvik.db" ] || fail "$case_name: left $books/brenvik.db behind"
  if [ -d "$books" ] && [ -n "$(find "$books" -mindepth 1 -maxdepth 1 -name '.*')" ]; then
    fail "$case_name: left scratch files in $books"
  fi
done <<EOF
bookinit fails|BOOKINIT_PASSWORD=abc|$work/broken|could not create the ledger $work/broken/brenvik.db
folder cannot be made|BOOKINIT_PASSWORD=123|$work/a-file/books|cannot make the data folder $work/a-file/books
EOF
[ "$failures" -eq 0 ] || die "$failures check(s) failed"
echo "install test passed"
