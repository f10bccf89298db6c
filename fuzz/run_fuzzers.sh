#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + AddressSanitizer + UBSan) and runs each for
# a set time, starting from its committed seed corpus. Not part of CI or of the main build.
#
#   fuzz/run_fuzzers.sh [seconds per target]        (default 120)
#
# DF_FUZZ_BUILD: build folder (default <repo>/build-fuzz); new corpus entries and crash
# artifacts stay there. DF_ASSETS: art sets to load (optional; without them pictures and
# fonts are missing, which the game tolerates, and each run is faster).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
seconds=${1:-120}
build=${DF_FUZZ_BUILD:-$repo/build-fuzz}
targets=(photo)

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build"

status=0
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  mkdir -p "$work" "$artifacts"
  log="$build/$t.log"
  set +e
  "$build/${t}_fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$work" "$here/corpus/$t" >"$log" 2>&1
  rc=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  crashes=$(find "$artifacts" -type f | wc -l)
  echo "$t: ${execs:-?} executions in ${seconds} s, exit $rc, ${crashes} crash artifacts (log: $log)"
  if [ "$rc" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    grep -E '^(==|SUMMARY|#[0-9]+ *(DONE|NEW))' "$log" | tail -20 || true
    status=1
  fi
done
exit $status
