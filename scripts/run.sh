#!/usr/bin/env bash
# Builds the optimised tree and starts velqsim on free loopback ports, then the client
# logged in to the demo account. Ctrl-C stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
bin=build/release
if [[ ! -x $bin/bin/velqsim ]]; then
  echo "run: velqsim is not built yet; nothing to start." >&2
  exit 0
fi
exec ./scripts/run-demo.sh "$bin"
