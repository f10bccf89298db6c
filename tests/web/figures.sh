#!/usr/bin/env bash
# The browser build's figures for docs/performance.md: sizes, time to the first menu frame in
# headless Chromium, and the busy round's frame cost beside the desktop player's, one run; or,
# with --frame-rate, the frame rate of a round beside a bare WebGL page (frame_rate.mjs, which
# takes the further arguments: --runs, --seconds, --before DIR, --readback).
# Builds the native tree (${DF_BUILD_DIR:-build}, for the headless player and the desktop
# benchmark) and the page first; prints Markdown.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."
scripts/build.sh >/dev/null
scripts/build-web.sh >/dev/null 2>&1
if [ ! -f "$here/node_modules/playwright-core/package.json" ]; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
build=${DF_BUILD_DIR:-build}
web=${DF_WEB_BUILD_DIR:-build-web}/web
player=$build/apps/drummelfoss/drummelfoss
if [ "${1:-}" = "--frame-rate" ]; then
  shift
  exec node "$here/frame_rate.mjs" --web "$web" --player "$player" "$@"
fi
node "$here/figures.mjs" --web "$web" --player "$player" --desktop-bench "$build/bench/df_desktop_bench"
