#!/usr/bin/env bash
# Instructions per touch end, counted by callgrind inside the headless host's touchUp only:
# the 20-tile chain (BM_TouchEndTwentyChain, 9 x 200 touch ends) and the worst chain reaction
# (BM_ChainReactionFullBoard, 5 x 50). The counts do not depend on the machine's load.
#   bench/touch_end_instructions.sh [DF_BENCH]   (default build/bench/df_bench)
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/bench/df_bench}
export DF_ASSETS=${DF_ASSETS:-build/assets}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
count() {  # FILTER TOUCH_ENDS
  valgrind --tool=callgrind --callgrind-out-file="$out/$1.out" --collect-atstart=no \
    "--toggle-collect=df::headless::Runtime::touchUp(*" "$bench" --benchmark_filter="$1" >"$out/$1.log" 2>&1
  local total
  total=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/$1.log")
  echo "$1: $((total / $2)) instructions per touch end ($total over $2)"
}
count TouchEndTwentyChain 1800
count ChainReactionFullBoard 250
