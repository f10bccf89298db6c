#!/usr/bin/env bash
# Configures and builds into build/ (or $DF_BUILD_DIR) with extra CMake flags from the arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${DF_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${DF_BUILD_TYPE:-RelWithDebInfo}" "$@"
cmake --build "$BUILD_DIR" --parallel "${DF_JOBS:-$(nproc)}"
