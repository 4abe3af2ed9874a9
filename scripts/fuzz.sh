#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short, bounded
# time on a seed corpus made of the sample printers, the inputs under
# fuzz/seeds/ and the records saved from them. A crash, a leak, an
# out-of-memory or a timeout fails the script; the input that caused it is
# kept under build/fuzz/artifacts/.
#   QDX_FUZZ_SECONDS  run time of each target (default 45)
#   QDX_FUZZ_JOBS     build jobs (default 4)
#   QDX_FUZZ_BUILD    build directory (default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${QDX_FUZZ_BUILD:-build/fuzz}
seconds=${QDX_FUZZ_SECONDS:-45}
jobs=${QDX_FUZZ_JOBS:-4}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQDX_FUZZ=ON -DQDX_TESTS=OFF -DQDX_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_ppd_parse fuzz_ppd_record fuzz_seed_records -j "$jobs"

work=$(mktemp -d "${TMPDIR:-/tmp}/qdxfz.XXXXXX")
trap 'rm -rf "$work"' EXIT
case $build in /*) ;; *) build=$root/$build ;; esac
artifacts=$build/artifacts
mkdir -p "$artifacts" "$work/parse" "$work/record" "$work/tmp"

cp samples/ppd/*.ppd "$work/parse/"
# Inputs that once found a fault stay in the corpus.
cp fuzz/seeds/parse/* "$work/parse/"
"$build/fuzz/fuzz_seed_records" "$work/record" samples/ppd/*.ppd

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The parse target writes its input file here; the path must stay short.
export TMPDIR=$work/tmp

run() {
  local target=$1 corpus=$2
  shift 2
  "$build/fuzz/$target" "$corpus" "$@" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
    >"$work/$target.log" 2>&1
}

# Both targets run side by side, each on its own corpus.
cd "$work"
status=0
run fuzz_ppd_parse "$work/parse" -dict="$root/fuzz/ppd.dict" & parse_pid=$!
run fuzz_ppd_record "$work/record" & record_pid=$!
wait "$parse_pid" || { status=1; echo "fuzz_ppd_parse failed:"; tail -n 60 "$work/fuzz_ppd_parse.log"; }
wait "$record_pid" || { status=1; echo "fuzz_ppd_record failed:"; tail -n 60 "$work/fuzz_ppd_record.log"; }
for target in fuzz_ppd_parse fuzz_ppd_record; do
  echo "$target: $(grep -E '^stat::number_of_executed_units' "$work/$target.log" | awk '{print $2}' | head -n 1) runs"
done
exit $status
