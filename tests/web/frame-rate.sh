#!/usr/bin/env bash
# The frame rate of a round in headless Chromium beside a bare WebGL page drawing as much
# (tests/web/frame_rate.mjs), for docs/performance.md. Builds the native tree (for the
# headless player that finds the chains) and the page first; prints Markdown. Arguments go
# to frame_rate.mjs (--runs, --seconds, --before DIR).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."
scripts/build.sh >/dev/null
scripts/build-web.sh >/dev/null 2>&1
if [ ! -f "$here/node_modules/playwright-core/package.json" ]; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
build=${DF_BUILD_DIR:-build}
node "$here/frame_rate.mjs" --web "${DF_WEB_BUILD_DIR:-build-web}/web" --player "$build/apps/drummelfoss/drummelfoss" "$@"
