#!/usr/bin/env bash
# Starts velqsim on free loopback ports with a throwaway data folder, then VelqApp against
# it, logged in to the demo account without typing. velqsim stops when the client exits.
#   scripts/run-demo.sh <build-dir>
set -euo pipefail
build=${1:?usage: run-demo.sh <build-dir>}
bin=$build/bin
for program in velqsim VelqApp; do
  if [[ ! -x $bin/$program ]]; then
    echo "run-demo: $bin/$program is not built" >&2
    exit 1
  fi
done

tmp=$(mktemp -d -t velq-demo.XXXXXX)
sim_pid=
cleanup() {
  if [[ -n $sim_pid ]] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkdir -p "$tmp/sim" "$tmp/client"

"$bin/velqsim" --access-port 0 --data-port 0 --web-port 0 --data-dir "$tmp/sim" >"$tmp/sim.out" 2>"$tmp/sim.err" &
sim_pid=$!
access=
for _ in $(seq 1 100); do
  access=$(sed -n 's/^velqsim ready access=\([0-9]*\).*/\1/p' "$tmp/sim.out")
  [[ -n $access ]] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z $access ]]; then
  echo "run-demo: velqsim did not start" >&2
  cat "$tmp/sim.err" >&2
  exit 1
fi
echo "run-demo: velqsim on 127.0.0.1:$access, data in $tmp"
# The embedded browser's sandbox cannot run as root: without it pages still run in their own
# processes, which is what a root session gets.
if [[ $(id -u) == 0 ]]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox ${QTWEBENGINE_CHROMIUM_FLAGS:-}"
fi

# A settings folder of its own: the demo never touches the user's data folder or keyring.
cat >"$tmp/client/velqapp.ini" <<INI
[Main]
Connection=0
AccessServer1=
AccessServer2=
[AccessServers]
velqsim=127.0.0.1:$access
INI

VELQ_NO_KEYRING=1 "$bin/VelqApp" "/Settings=$tmp/client" "/ForcedAccount=demo@VLQ:demo"
