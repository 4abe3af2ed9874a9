#!/usr/bin/env bash
# The main job: sets up and builds an optimised tree, starts the stand-in print
# server on the sample server (colour settings and printer status), gives the
# sample printer a printer-address list with two-way communication on (in a
# temporary home folder), and runs the stand-in Print dialog on the sample
# printer with the sample script, which opens the Expert Color sheet, changes
# settings, shows the printer status and prints (commits).
# The libraries' benchmarks are built by `cmake --build build/release` and run
# by hand (build/release/bench/*/bench_*).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${QDX_RUN_BUILD:-build/release}  # another tree can be named for a trial run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQDX_TESTS=OFF -DQDX_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target print-dialog vyrel-sim

printer="Vyrel HM550"
out=$(mktemp -d /tmp/qdx-run.XXXXXX)
home="$out/home"
mkdir -p "$home/Library/Preferences"
cat >"$home/Library/Preferences/QDX.VantrelPrinter.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<array>
	<string>$printer</string>
	<string>127.0.0.1</string>
	<true/>
</array>
</plist>
PLIST

"$build/vantrel/vyrel-sim" --config samples/servers/vyrel-sample-server.plist --port 0 >"$out/server.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
port=
for _ in $(seq 100); do
  port=$(grep -o 'port [0-9]*' "$out/server.log" | awk '{print $2}' || true)
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "vyrel-sim did not start:" >&2
  cat "$out/server.log" >&2
  exit 1
fi
echo "vyrel-sim serving samples/servers/vyrel-sample-server.plist on 127.0.0.1:$port"

status=0
HOME="$home" VT10_PORT="$port" "$build/host/print-dialog" \
  --printer "$printer" --ppd samples/ppd/VyrelHM550.ppd --plugins "$build/bundles" \
  --script samples/scripts/colour-expert.txt --snapshot "$out/pictures" --commit \
  | tee "$out/dialog.txt" || status=$?

injection=$(sed -n 's/^Injection file [^:]*: //p' "$out/dialog.txt" | head -n 1)
echo
echo "Dialog output (lifecycle, summary, print-settings ticket items): $out/dialog.txt"
echo "Injection file: ${injection:-none written}"
echo "Pictures: $out/pictures"
echo "Printer-address list: $home/Library/Preferences/QDX.VantrelPrinter.plist"
exit "$status"
