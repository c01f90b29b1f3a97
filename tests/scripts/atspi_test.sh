#!/usr/bin/env bash
# Logs in to the real program through the accessibility bus, as a screen reader would: the
# entries and the button are found by name and role, filled and pressed over AT-SPI.
#   atspi_test.sh <build dir> <source dir>     exit 77: a needed tool is missing
set -euo pipefail

build=$(readlink -f -- "$1")
src=$(readlink -f -- "$2")
python=/usr/bin/python3

for tool in Xvfb dbus-daemon; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/deps --test)"
    exit 77
  fi
done
if ! "$python" -c 'import pyatspi' 2>/dev/null; then
  echo "skipped: python3-pyatspi is not installed (scripts/deps --test)"
  exit 77
fi
for program in bookinit main; do
  [ -x "$build/bin/$program" ] || { echo "FAIL: $build/bin/$program is not built" >&2; exit 1; }
done

# shellcheck source=tests/scripts/common.sh
. "$src/tests/scripts/common.sh"
bus_address=
# Asks a bus for the pid of the process that owns a name on it.
owner_pid() {
  timeout 5 dbus-send --bus="$1" --dest=org.freedesktop.DBus --print-reply=literal \
    /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "string:$2" 2>/dev/null |
    awk '{ print $2 }'
}
# The session bus starts the accessibility bus launcher, which starts the accessibility bus and
# its registry; they are detached from us, so their pids are asked of the buses that know them
# (a bus answers for its own daemon under the name org.freedesktop.DBus).
accessibility_pids() {
  local launcher a11y
  launcher=$(owner_pid "$bus_address" org.a11y.Bus)
  [ -n "$launcher" ] || return 0
  a11y=$(timeout 5 dbus-send --bus="$bus_address" --dest=org.a11y.Bus --print-reply=literal \
    /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ' || true)
  if [ -n "$a11y" ]; then
    owner_pid "$a11y" org.a11y.atspi.Registry
    owner_pid "$a11y" org.freedesktop.DBus
  fi
  printf '%s\n' "$launcher"
}
# The buses and the accessibility daemons are stopped with our own processes.
pids_at_exit() {
  if [ -n "$bus_address" ]; then
    accessibility_pids || true
    printf '%s\n' "$bus_pid"
  fi
}

# A ledger seeded by bookinit, with the pictures the login window shows.
books=$work/books
mkdir -p "$books"
ln -s -- "$src/images" "$books/images"
(cd "$books" && BOOKINIT_PASSWORD=123 "$build/bin/bookinit") || die "bookinit failed"

start_xvfb

# A private session bus and runtime folder (where the accessibility bus puts its socket), so
# that the test neither needs nor disturbs the user's own.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
DISPLAY="$display" dbus-daemon --session --fork --nopidfile \
  --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus.pid" || die "dbus-daemon did not start"
bus_pid=$(head -n 1 "$work/bus.pid")
[ -n "$bus_pid" ] || die "dbus-daemon reported no pid"
bus_address=$(head -n 1 "$work/bus")
[ -n "$bus_address" ] || die "dbus-daemon reported no address"

unset AT_SPI_BUS_ADDRESS
export DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS="$bus_address"
(cd "$books" && QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$build/bin/main") \
  >"$work/main.log" 2>&1 &
app=$!
pids+=("$app")

if ! timeout 120 "$python" "$src/tests/scripts/atspi_login.py" "$app" 101 123; then
  kill -0 "$app" 2>/dev/null || echo "main ended early: $(cat "$work/main.log")" >&2
  die "the login through AT-SPI did not reach the journal window"
fi
kill -0 "$app" 2>/dev/null || die "main ended after the login: $(cat "$work/main.log")"
echo "atspi test passed"
