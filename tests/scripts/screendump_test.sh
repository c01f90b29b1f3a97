#!/usr/bin/env bash
# screendump opens every screen from the dashboard on its fixed ledger, and two runs record the
# same widgets and the same pixels: scripts/compare-screens can trust a difference it reports.
#   $1 build directory, $2 source directory. Exit 77 means skipped (screendump not built).
set -euo pipefail
build="$(cd "$1" && pwd)"
dump="$build/bin/screendump"
[ -x "$dump" ] || { echo "skipped: $dump is not built"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for run in 1 2; do
  "$dump" "$work/$run" >"$work/$run.log" 2>&1 || { cat "$work/$run.log"; exit 1; }
done
diff -ru --exclude='*.png' "$work/1" "$work/2"
"$dump" --compare "$work/1" "$work/2"
