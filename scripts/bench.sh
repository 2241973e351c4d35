#!/usr/bin/env bash
# Runs every benchmark program of the release build; each prints its own ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
for b in build/release/bench/*/bench_*; do
  [[ -x $b ]] || continue
  echo "== $b"
  "$b" --benchmark_min_time=0.2
done
