#!/usr/bin/env bash
# Instructions per touch end, counted by callgrind inside the headless host's touchUp only:
# the 20-tile chain (BM_TouchEndTwentyChain) and the worst chain reaction
# (BM_ChainReactionFullBoard), the benchmarks' own set-up and frames left out. A count, not
# a time, so two builds compare on a busy machine.
#   bench/touch_end_instructions.sh [DF_BENCH]   (default build/bench/df_bench)
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/bench/df_bench}
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is missing (scripts/deps.sh valgrind)" >&2; exit 1; }
export DF_ASSETS=${DF_ASSETS:-$(dirname "$(dirname "$bench")")/assets}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
count() {  # NAME
  valgrind --tool=callgrind --callgrind-out-file="$out/$1.out" --collect-atstart=no \
    "--toggle-collect=df::headless::Runtime::touchUp(*" "$bench" --benchmark_filter="^BM_$1/" \
    --benchmark_format=json >"$out/$1.json" 2>"$out/$1.log"
  local total touches
  total=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/$1.log")
  # Every touch end the benchmark made: its fixed iterations times its repetitions.
  touches=$(python3 -c 'import json, re, sys
name = json.load(open(sys.argv[1]))["benchmarks"][0]["name"]
m = re.search(r"iterations:(\d+)/repeats:(\d+)", name)
print(int(m[1]) * int(m[2]))' "$out/$1.json")
  echo "$1: $((total / touches)) instructions per touch end ($total over $touches)"
}
count TouchEndTwentyChain
count ChainReactionFullBoard
