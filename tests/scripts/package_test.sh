#!/usr/bin/env bash
# Makes the Debian package of this build, checks what it declares and holds, has lintian judge
# it, and starts the launcher of the unpacked package in a real X server.
#   package_test.sh <build dir> <source dir>     exit 77: a needed tool is missing
set -euo pipefail

build=$(readlink -f -- "$1")
src=$(readlink -f -- "$2")
name=brenvik-account

for tool in dpkg-deb dpkg-shlibdeps file lintian hardening-check Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/deps --test)"
    exit 77
  fi
done
# The cpack of the CMake that configured this build.
cpack=$(sed -n 's/^CMAKE_CPACK_COMMAND:INTERNAL=//p' "$build/CMakeCache.txt")
[ -x "$cpack" ] || cpack=$(command -v cpack)

# shellcheck source=tests/scripts/common.sh
. "$src/tests/scripts/common.sh"

version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
(cd "$work" && "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out") \
  >"$work/cpack.log" 2>&1 || die "cpack failed: $(cat "$work/cpack.log")"
debs=("$work/out/${name}_${version}_"*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  die "cpack made no single ${name}_${version}_*.deb: $(ls "$work/out")"
fi
deb=${debs[0]}
echo "package: $(basename -- "$deb"), $(stat -c %s -- "$deb") bytes"

# --- What the package declares --------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$name" ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project is $version"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] ||
  fail "Maintainer '$(field Maintainer)' is no name and address"
[ -n "$(field Section)" ] || fail "no Section"
[ -n "$(field Description)" ] || fail "no Description"

# The libraries come from the programs themselves (dpkg-shlibdeps gives each a lowest version);
# the platform plugins are loaded at run time, so they are named by hand.
depends=$(field Depends)
echo "Depends: $depends"
for want in 'libqt6widgets6 \(' 'libqt6core6 \(' 'libsqlite3-0 \(' 'libsodium[0-9]+ \(' \
  'libxlsxwriter[0-9]+ \(' 'libvips[0-9]+ \(' 'libc6 \(' 'qt6-qpa-plugins(,|$)' \
  'libqt6printsupport6 \('; do
  [[ ", $depends" =~ ,\ $want ]] || fail "Depends matches no '$want': $depends"
done

# Everything lies under /usr, belongs to root, and the tree has what a desktop needs.
dpkg-deb -c "$deb" >"$work/contents"
awk '$2 != "root/root" || $6 !~ /^\.\/usr\// { print }' "$work/contents" >"$work/stray"
[ ! -s "$work/stray" ] || fail "entries outside /usr or not root's: $(cat "$work/stray")"
for path in usr/bin/brenvik usr/libexec/brenvik/main usr/libexec/brenvik/bookinit \
  usr/share/brenvik/images/catlogin.jpg usr/share/applications/org.brenvik.Account.desktop \
  usr/share/metainfo/org.brenvik.Account.metainfo.xml \
  usr/share/icons/hicolor/48x48/apps/org.brenvik.Account.png \
  usr/share/icons/hicolor/scalable/apps/org.brenvik.Account.svg \
  usr/share/man/man1/brenvik.1.gz "usr/share/doc/$name/copyright" \
  "usr/share/doc/$name/changelog.gz"; do
  awk -v p="./$path" '$6 == p { found = 1 } END { exit !found }' "$work/contents" ||
    fail "the package lacks /$path"
done

# --- Hardening ------------------------------------------------------------------------------
# Both programs are built with dpkg-buildflags' hardening flags: position-independent, stack
# protector, fortified libc calls, read-only relocations and immediate binding. Stack clash and
# control flow protection are not among the flags this Debian gives.
hardened=$work/hardened
dpkg-deb -x "$deb" "$hardened"
for program in main bookinit; do
  if ! hardening-check --nocfprotection "$hardened/usr/libexec/brenvik/$program" \
    >"$work/hardening-$program.log" 2>&1; then
    fail "$program lacks hardening: $(grep -E ': (no|unknown)' "$work/hardening-$program.log")"
  fi
done

# --- lintian --------------------------------------------------------------------------------
# Errors fail the test; warnings and notes are shown for whoever reads the log.
lintian_status=0
lintian --fail-on error --display-info --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
  lintian_status=$?
grep -E '^[EWI]: ' "$work/lintian.log" || echo "lintian: no tags"
if [ "$lintian_status" -ne 0 ]; then
  grep -q '^E: ' "$work/lintian.log" || cat "$work/lintian.log" >&2 # lintian itself failed
  fail "lintian rejects the package (status $lintian_status)"
fi

# --- The unpacked tree ----------------------------------------------------------------------
root=$work/root
dpkg-deb -x "$deb" "$root"
newest=$(gzip -dc "$root/usr/share/doc/$name/changelog.gz" | sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p')
[ "$newest" = "$version" ] || fail "newest changelog entry is '$newest', the package is $version"

start_xvfb

# A first run as a new user would start it: a private home, no settings of ours. The session
# bus named is one that is not there: without any, the D-Bus library would launch a bus of its
# own that outlives the test.
env -u XDG_DATA_HOME -u BRENVIK_HOME -u BOOKINIT_PASSWORD -u AT_SPI_BUS_ADDRESS \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus" HOME="$work/home" \
  DISPLAY="$display" QT_QPA_PLATFORM=xcb "$root/usr/bin/brenvik" >"$work/launch.log" 2>&1 &
app=$!
pids+=("$app")
wait_for_window "Login System" "$app" "$work/launch.log"

# The window is the unpacked program's, on a ledger in the new user's data folder.
[ "$(readlink -f "/proc/$app/exe")" = "$(readlink -f "$root/usr/libexec/brenvik/main")" ] ||
  fail "the login window belongs to $(readlink -f "/proc/$app/exe"), not the unpacked main"
folder=$work/home/.local/share/brenvik
[ -s "$folder/brenvik.db" ] || fail "no ledger made in $folder"
[ "$(readlink -f -- "$folder/images")" = "$(readlink -f -- "$root/usr/share/brenvik/images")" ] ||
  fail "$folder/images leads to $(readlink -f -- "$folder/images"), not the unpacked pictures"

[ "$failures" -eq 0 ] || die "$failures check(s) failed"
echo "package test passed"
