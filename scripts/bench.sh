#!/usr/bin/env bash
# Runs every benchmark program of the release build; each prints its own ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
for b in $(find build/release/bench -maxdepth 2 -type f -name "bench_*" -perm -u+x | sort); do
  [[ -x $b ]] || continue
  echo "== $b"
  "$b" --benchmark_min_time=0.2
done
