#!/usr/bin/env bash
# Fresh machine to green: installs what is missing, builds, runs every test: the native suite,
# then the browser game in Chromium (tests/web/run.sh; DF_WEB_TESTS=0 leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh "$@"
ctest --test-dir "${DF_BUILD_DIR:-build}" --output-on-failure --parallel "${DF_JOBS:-$(nproc)}" --timeout 600
if [ "${DF_WEB_TESTS:-1}" != 0 ]; then
  tests/web/run.sh
fi
