#!/usr/bin/env bash
# Fresh machine to playing: installs what is missing, builds, starts the game.
# Arguments go to the player (for example --frame 480x854).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh >/dev/null
exec "${DF_BUILD_DIR:-build}/apps/drummelfoss/drummelfoss" "$@"
