#!/usr/bin/env bash
# A short run of every fuzz target (the long runs are fuzz/run with a larger time).
#   $1 build directory, $2 source directory. Exit 77 means skipped (no clang).
set -euo pipefail
command -v clang++ >/dev/null || { echo "skipped: clang++ is not installed"; exit 77; }
exec bash "$2/fuzz/run" "${FUZZ_SECONDS:-15}" "$1/fuzz"
