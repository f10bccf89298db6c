#!/usr/bin/env bash
# The browser game's tests: builds the page (scripts/build-web.sh, the wasm libraries cached),
# checks the wasm libraries and the libc++ stand-ins in Node, then plays the game in Debian's
# Chromium, headless, through playwright-core (tests/web/main.mjs runs every *_test.mjs there)
# against the native players of the main build (${DF_BUILD_DIR:-build}, built first by scripts/test.sh).
# Installs Chromium and the Node modules if they are missing (as root; otherwise prints the
# command). Pictures and figures go to build-web/test-output.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cd "$repo"

# Chromium from Debian (or DF_CHROMIUM); npm comes with Node.js.
command -v chromium >/dev/null 2>&1 || [ -n "${DF_CHROMIUM:-}" ] || scripts/deps.sh chromium
command -v npm >/dev/null 2>&1 || scripts/deps.sh nodejs npm

# playwright-core only; the browser is Debian's, never a download.
if [ ! -f "$here/node_modules/playwright-core/package.json" ] ||
   [ "$here/package-lock.json" -nt "$here/node_modules/playwright-core/package.json" ]; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi

scripts/build-web.sh
web_build=${DF_WEB_BUILD_DIR:-build-web}
player=${DF_BUILD_DIR:-build}/apps/drummelfoss/drummelfoss
[ -x "$player" ] || { echo "No native player at $player: run scripts/build.sh first" >&2; exit 1; }

tests/web/check-third-party.sh
tests/web/check-compat.sh
node "$here/main.mjs" --web "$web_build/web" --player "$player" --out "$web_build/test-output"
