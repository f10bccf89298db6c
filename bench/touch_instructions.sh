#!/usr/bin/env bash
# Instructions per touch end, counted by callgrind: the benchmarks' touch end of a 20-tile
# chain and of the worst chain reaction, only inside the headless host's touch-up call.
# A count, not a time, so two builds compare on a busy machine.
#   bench/touch_instructions.sh [BUILD_DIR]      (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
BENCH="$BUILD/bench/df_bench"
[ -x "$BENCH" ] || { echo "no $BENCH: build first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is missing (scripts/deps.sh valgrind)" >&2; exit 1; }
export DF_ASSETS="${DF_ASSETS:-$BUILD/assets}"
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT

for name in TouchEndTwentyChain ChainReactionFullBoard; do
  valgrind --tool=callgrind --callgrind-out-file="$OUT/$name.out" \
    --toggle-collect='df::headless::Runtime::touchUp(int, eng::Vec2)' \
    "$BENCH" --benchmark_filter="^BM_$name/" --benchmark_format=json >"$OUT/$name.json" 2>"$OUT/$name.log"
  # Every touch up the benchmark made: its fixed iterations times its repetitions.
  touches=$(/usr/bin/python3 -c 'import json,re,sys; n=json.load(open(sys.argv[1]))["benchmarks"][0]["name"]; m=re.search(r"iterations:(\d+)/repeats:(\d+)", n); print(int(m[1])*int(m[2]))' "$OUT/$name.json")
  ir=$(callgrind_annotate "$OUT/$name.out" 2>/dev/null | awk '/PROGRAM TOTALS/ && !seen {gsub(",","",$1); print $1; seen = 1}')
  /usr/bin/python3 -c 'import sys; n,ir=int(sys.argv[2]),int(sys.argv[3]); print(f"{sys.argv[1]}: {ir/n:,.0f} instructions per touch end ({n} touch ends)")' "$name" "$touches" "$ir"
done
