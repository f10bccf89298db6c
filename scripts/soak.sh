#!/usr/bin/env bash
# The long reliability runs: the monkey soak over many rounds, split across one seed per
# processor, then the kill test, and the totals of both.
#
#   scripts/soak.sh [--asan] [ROUNDS] [KILLS]        (defaults 10000 and 1000)
#
# --asan runs both in the sanitizer build (build-asan/, or $DF_ASAN_BUILD_DIR), else the
# normal one (build/, or $DF_BUILD_DIR); it is built first. DF_SOAK_SEED picks the first
# seed (default 1000). A failing seed prints the command that replays it; its script stays
# in the temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."

asan=0
if [ "${1:-}" = "--asan" ]; then
  asan=1
  shift
fi
rounds=${1:-10000}
kills=${2:-1000}
jobs=${DF_JOBS:-$(nproc)}
first=${DF_SOAK_SEED:-1000}

scripts/deps.sh
if [ $asan -eq 1 ]; then
  build=${DF_ASAN_BUILD_DIR:-build-asan}
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  DF_BUILD_DIR="$build" scripts/build.sh -DDF_SANITIZE=ON -DDF_BENCH=OFF >/dev/null
else
  build=${DF_BUILD_DIR:-build}
  scripts/build.sh >/dev/null
fi

logs=$(mktemp -d)
start=$(date +%s)
per=$(( (rounds + jobs - 1) / jobs ))
for ((j = 0; j < jobs; j++)); do
  n=$(( j == jobs - 1 ? rounds - per * (jobs - 1) : per ))
  [ "$n" -gt 0 ] || continue
  "$build/tests/soak/df_soak" --seed $((first + j)) --rounds "$n" --pace 4 >"$logs/soak-$j.log" 2>&1 &
done
wait
soak_seconds=$(( $(date +%s) - start ))

# Several folders at once; each worker kills its own player.
start=$(date +%s)
kjobs=$(( jobs < 8 ? jobs : 8 ))
kper=$(( (kills + kjobs - 1) / kjobs ))
for ((j = 0; j < kjobs; j++)); do
  n=$(( j == kjobs - 1 ? kills - kper * (kjobs - 1) : kper ))
  [ "$n" -gt 0 ] || continue
  "$build/tests/soak/df_kill_player" --player "$build/apps/drummelfoss/drummelfoss" --kills "$n" \
      --seed $((first + j)) >"$logs/kill-$j.log" 2>&1 &
done
wait
kill_seconds=$(( $(date +%s) - start ))

cat "$logs"/soak-*.log "$logs"/kill-*.log | grep -E "FAILED|replay:|Sanitizer|runtime error" || true
awk -v secs="$soak_seconds" -v build="$build" '
  /^soak seed/ {
    seeds++
    for (i = 1; i <= NF; i++) {
      if ($(i + 1) == "rounds,") r += $i
      if ($(i + 1) == "events,") e += $i
      if ($(i + 1) == "touch" && $(i + 2) == "ends") t += $i
      if ($(i + 1) == "store") w += $i
      if ($(i + 1) == "menu") m += $i
      if ($(i + 1) == "simulated") h += $i
    }
  }
  /^soak FAILED/ { v++ }
  /Sanitizer|runtime error/ { s++ }
  END {
    printf "soak (%s): %d seeds, %d rounds, %d events, %d touch ends, %d store writes compared, %d menu node checks, %.1f simulated hours, %d violations, %d sanitizer reports, %d s\n", build, seeds, r, e, t, w, m, h, v, s, secs
  }' "$logs"/soak-*.log
awk -v secs="$kill_seconds" '
  /^kill test:/ {
    for (i = 1; i <= NF; i++) {
      if ($(i + 1) == "kills") k += $i
      if ($(i + 1) == "recoveries,") r += $i
      if ($(i + 1) == "values") l += $i
      if ($(i + 1) == "corrupt") c += $i
      if ($(i + 1) == "inside") { x = $i; sub(/^\(/, "", x); w += x }
    }
  }
  /FAILED/ { f++ }
  /Sanitizer|runtime error/ { s++ }
  END { printf "kill test: %d kills (%d inside a write), %d recoveries, %d values lost, %d corrupt opens, %d failures, %d sanitizer reports, %d s\n", k, w, r, l, c, f, s, secs }' "$logs"/kill-*.log

if grep -qE "FAILED|Sanitizer|runtime error" "$logs"/*.log; then
  echo "logs: $logs"
  exit 1
fi
rm -rf "$logs"
