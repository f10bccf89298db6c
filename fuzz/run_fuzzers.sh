#!/usr/bin/env bash
# Builds the fuzz targets (the "fuzz" preset: clang, libFuzzer + AddressSanitizer + UBSan) and runs every
# one for a set time, all at once, each starting from its committed seed corpus. Prints per
# target the executions, the edges covered (libFuzzer's "cov"), the crashes and the slowest
# input. Not part of CI or of the main build; CI replays the seed corpora (tests/fuzz_replay).
#
#   fuzz/run_fuzzers.sh [seconds per target] [target ...]     (default 60, every target)
#
# DF_FUZZ_BUILD: build folder (default <repo>/build-fuzz); new corpus entries, crash
# artifacts and logs stay there. The C libraries come instrumented from Debian's sources
# (scripts/third-party.sh fuzz, built once and cached) so that libFuzzer sees inside the
# decoders; DF_FUZZ_SYSTEM_LIBS=1 links the system's uninstrumented copies instead.
# DF_ASSETS: art sets for the game targets (default: the build's own; an empty folder
# leaves pictures and fonts missing, which the game tolerates, and makes each run faster).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
seconds=${1:-60}
shift || true
build=${DF_FUZZ_BUILD:-$repo/build-fuzz}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(photo png atlas particle store script native)

libs_prefix=
if [ "${DF_FUZZ_SYSTEM_LIBS:-0}" != 1 ]; then
  "$repo/scripts/third-party.sh" fuzz
  libs_prefix=$("$repo/scripts/third-party.sh" fuzz --prefix)
fi
# Each configure finds the libraries afresh, so switching between the two kinds takes effect.
cmake --preset fuzz -S "$repo" -B "$build" -DCMAKE_PREFIX_PATH="$libs_prefix" \
  -U 'PNG_*' -U 'JPEG_*' -U 'ZLIB_*' -U 'FREETYPE_*' -U 'pugixml_DIR' >/dev/null
cmake --build "$build" --target df_assets "${targets[@]/%/_fuzzer}"

run() {
  local t=$1 work="$build/corpus/$1" artifacts="$build/artifacts/$1"
  mkdir -p "$work" "$artifacts"
  local assets=${DF_ASSETS:-$build/assets}
  DF_ASSETS=$assets "$build/fuzz/${t}_fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$here/corpus/$t" >"$build/$t.log" 2>&1
}

declare -A pid
for t in "${targets[@]}"; do
  run "$t" &
  pid[$t]=$!
done

status=0
for t in "${targets[@]}"; do
  rc=0
  wait "${pid[$t]}" || rc=$?
  log="$build/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  edges=$(sed -n 's/^#[0-9]*[[:space:]]*DONE[[:space:]]*cov: \([0-9]*\).*/\1/p' "$log" | tail -1)
  crashes=$(find "$build/artifacts/$t" -type f | wc -l)
  # The slowest input: every file of the corpus run once more, timed by libFuzzer itself.
  assets=${DF_ASSETS:-$build/assets}
  slowest=$(find "$build/corpus/$t" "$here/corpus/$t" -type f -print0 |
    DF_ASSETS=$assets xargs -0 -r "$build/fuzz/${t}_fuzzer" 2>&1 |
    sed -n 's/^Executed \(.*\) in \([0-9]*\) ms$/\2 \1/p' | sort -n | tail -1)
  inputs=$(find "$build/corpus/$t" -type f | wc -l)
  echo "$t: ${execs:-?} executions in ${seconds} s, ${edges:-?} edges covered, ${crashes} crashes, exit ${rc}, corpus ${inputs} inputs," \
       "slowest input ${slowest%% *} ms (${slowest#* }); log $log"
  if [ "$rc" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    grep -E '^(==|SUMMARY|#[0-9]+ *(DONE|NEW))' "$log" | tail -20 || true
    status=1
  fi
done
exit $status
