#!/usr/bin/env bash
# Fresh machine to green: installs what is missing, builds, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh "$@"
ctest --test-dir "${DF_BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)" --timeout 600
