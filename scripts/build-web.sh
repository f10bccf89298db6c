#!/usr/bin/env bash
# Builds the browser game into build-web/web (or $DF_WEB_BUILD_DIR/web): the WebAssembly
# libraries from Debian's sources first (scripts/third-party.sh wasm, cached), then the game
# with Emscripten. Extra arguments go to CMake. Installs what is missing as root; otherwise
# prints the apt-get command.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${DF_WEB_BUILD_DIR:-build-web}"

scripts/deps.sh emscripten nodejs cmake ninja-build python3-pil python3-fonttools lame fonts-dejavu-core brotli
scripts/third-party.sh wasm
prefix=$(scripts/third-party.sh wasm --prefix)
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
node=$(command -v node)
# Emscripten's toolchain looks for packages only under its root paths; the default emulator
# passes Node a flag it no longer takes.
emcmake cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${DF_BUILD_TYPE:-Release}" -DDF_WEB=ON \
  -DCMAKE_FIND_ROOT_PATH="$prefix" "-DCMAKE_CROSSCOMPILING_EMULATOR=$node;--no-experimental-fetch" "$@" >/dev/null
cmake --build "$BUILD_DIR" --parallel "${DF_JOBS:-$(nproc)}"
