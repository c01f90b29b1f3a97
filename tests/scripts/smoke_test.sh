#!/usr/bin/env bash
# The real programs in a real X server: bookinit seeds a fresh folder, main shows the login
# window, an employee logs in with the keyboard and the journal window opens.
#   $1 build directory, $2 source directory. Exit 77 means skipped (no X server tools).
set -euo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd makes Xvfb pick a free display and tell us its number.
Xvfb -displayfd 3 -screen 0 1400x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=("$!")
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

mkdir "$work/run"
cp -r "$src/images" "$work/run/images"
cd "$work/run"
env -u BOOKINIT_PASSWORD "$build/bin/bookinit"
[ -f brenvik.db ] || { echo "bookinit made no brenvik.db"; exit 1; }

QT_QPA_PLATFORM=xcb "$build/bin/main" >"$work/main.log" 2>&1 &
main_pid="$!"
pids+=("$main_pid")

# Waits up to 20 s for a visible window of the main process with exactly this title.
wait_window() {
  local title="$1" id
  for _ in $(seq 200); do
    id="$(xdotool search --onlyvisible --pid "$main_pid" --name "^${title}\$" 2>/dev/null | head -n1 || true)"
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    kill -0 "$main_pid" 2>/dev/null || { echo "main exited" >&2; cat "$work/main.log" >&2; return 1; }
    sleep 0.1
  done
  echo "no window titled '$title'" >&2
  return 1
}

login="$(wait_window "Login System")"
X="" Y="" WIDTH="" HEIGHT=""
while IFS='=' read -r key value; do
  case "$key" in X) X="$value" ;; Y) Y="$value" ;; WIDTH) WIDTH="$value" ;; HEIGHT) HEIGHT="$value" ;; esac
done < <(xdotool getwindowgeometry --shell "$login")
echo "login window: ${WIDTH}x${HEIGHT} at ${X},${Y}"
if [ "$WIDTH" != 1350 ] || [ "$HEIGHT" != 700 ]; then echo "login window is ${WIDTH}x${HEIGHT}"; exit 1; fi
if [ "$X" != 0 ] || [ "$Y" != 0 ]; then echo "login window is at ${X},${Y}"; exit 1; fi

# The Employee ID entry has the focus when the window opens.
xdotool windowactivate --sync "$login" 2>/dev/null || xdotool windowfocus --sync "$login"
sleep 0.3
xdotool type --delay 30 "101"
xdotool key Tab
xdotool type --delay 30 "123"
xdotool key Return

journal="$(wait_window "Brenvik Account")"
sleep 1 # let the first clock update and the grids paint
shot="$build/smoke-journal.png"
import -window root "$shot"
echo "journal window $journal; screenshot $shot"
kill -0 "$main_pid" || { echo "main died"; cat "$work/main.log"; exit 1; }
