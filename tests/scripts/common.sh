# shellcheck shell=bash
# Sourced by the script tests. Gives a scratch folder $work and a list $pids of the processes
# the test started, both cleaned up when it exits; fail (counts and goes on) and die; and a
# private X server. A test that starts processes which are not its children (a bus's daemons)
# defines pids_at_exit to print their pids; they are stopped with the rest.

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  if declare -F pids_at_exit >/dev/null; then
    mapfile -t -O "${#pids[@]}" pids < <(pids_at_exit || true)
  fi
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  # A process that is not our child cannot be waited for, so it is watched until it has gone.
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null ||
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  rm -rf -- "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
die() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts Xvfb on a display it picks itself (-displayfd) and sets $display to it, ":N".
start_xvfb() {
  local xvfb
  Xvfb -displayfd 3 -screen 0 1400x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 100); do
    grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break
    kill -0 "$xvfb" 2>/dev/null || die "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
  done
  display=:$(head -n 1 "$work/display")
  [ "$display" != : ] || die "Xvfb reported no display"
}

# Waits up to 30 s for a visible window titled exactly $1 on $display while the process $2
# runs, and sets $window to its id; $3 is the process's log, shown when it fails.
wait_for_window() {
  window=
  for _ in $(seq 300); do
    window=$(DISPLAY="$display" xdotool search --onlyvisible --name "^$1\$" 2>/dev/null |
      head -n 1) && [ -n "$window" ] && return 0
    kill -0 "$2" 2>/dev/null || die "ended without a window '$1': $(cat "$3")"
    sleep 0.1
  done
  die "no window '$1' within 30 s: $(cat "$3")"
}
