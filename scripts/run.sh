#!/usr/bin/env bash
# Builds an optimised tree and runs the main job: the stand-in print server on the
# sample colour server description, then the libraries' performance runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQDX_TESTS=OFF -DQDX_BENCH=ON
cmake --build "$build" -j "$(nproc)"

server="$build/vantrel/vyrel-sim"
log=$(mktemp)
"$server" --config samples/servers/vyrel-color-server.plist --port 0 >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 50); do grep -q 'port' "$log" && break; sleep 0.1; done
port=$(grep -o 'port [0-9]*' "$log" | awk '{print $2}')
echo "vyrel-sim serving samples/servers/vyrel-color-server.plist on 127.0.0.1:$port"
export VT10_PORT="$port"

for bench in $(find "$build/bench" -type f -name 'bench_*' -perm -u+x | sort); do
  echo "== $(basename "$bench")"
  "$bench" --benchmark_min_time=0.05
done
