#!/usr/bin/env bash
# Pixel-exact screenshots of two builds of the desktop player at fixed game times and frame
# sizes: what the player sees must not change when only speed or memory does.
#   scripts/compare-screenshots.sh BEFORE_PLAYER AFTER_PLAYER [OUT_DIR]
# Writes OUT_DIR/before and OUT_DIR/after (default: a new temporary folder), lists every
# screenshot that differs and exits 1 if any does.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { echo "usage: $0 BEFORE_PLAYER AFTER_PLAYER [OUT_DIR]" >&2; exit 2; }
before=$1 after=$2
out=${3:-$(mktemp -d)}
script=docs/screenshots.script
# The boot (logo, its fade, the splash, the menu), the tip, the cues, a chain and its
# bursts, the round's end with its sweep and fireworks, and the result screen.
times="0 0.5 2 3 3.98 4 4.02 5 6.98 7 7.02 7.5 8 9.5 10.5 11 12 13 15.9 30 45 60 71 72.5 74 76 79 82 86"
frames="480x800 1080x1920 320x480 1080x2400 720x1280 480x854 800x1280"

shoot() {  # PLAYER DIR FRAME
  local args=() t
  for t in $times; do args+=(--screenshot "$2/$3-$t.png" --at "$t"); done
  local data
  data=$(mktemp -d)
  SDL_VIDEODRIVER=offscreen "$1" --frame "$3" --data "$data" --script "$script" "${args[@]}" >/dev/null 2>&1
  rm -rf "$data"
}

mkdir -p "$out/before" "$out/after"
for f in $frames; do
  shoot "$before" "$out/before" "$f" &
  shoot "$after" "$out/after" "$f" &
done
wait
differ=0 total=0
for a in "$out"/before/*.png; do
  total=$((total + 1))
  b="$out/after/$(basename "$a")"
  if ! cmp -s "$a" "$b"; then
    echo "differs: $(basename "$a")"
    differ=$((differ + 1))
  fi
done
echo "$total screenshots, $differ differ ($out)"
[ "$differ" -eq 0 ]
