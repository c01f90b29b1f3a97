#!/usr/bin/env bash
# Every benchmark once on a small generated ledger, so that none stops working unseen. It judges
# no speed: it fails when the program fails or a benchmark reports an error.
#   $1 build directory, $2 source directory. Exit 77 means skipped (benchmarks not built).
set -euo pipefail
build="$(cd "$1" && pwd)"
bench="$build/bin/brenvik_bench"
[ -x "$bench" ] || { echo "skipped: $bench is not built (BRENVIK_BENCH=OFF)"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
BRENVIK_BENCH_SIZES=1000 BRENVIK_BENCH_STATEMENT_MB=1 BRENVIK_BENCH_DATA="$work" \
  "$bench" --benchmark_min_time=0 --benchmark_format=json >"$work/out.json" 2>"$work/err.txt" ||
  { cat "$work/err.txt"; exit 1; }
/usr/bin/python3 - "$work/out.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
failed = [r["name"] + ": " + r.get("error_message", "") for r in runs if r.get("error_occurred")]
if not runs or failed:
    print("no benchmark ran" if not runs else "\n".join(failed))
    sys.exit(1)
print(f"{len(runs)} benchmarks ran once each")
PY
