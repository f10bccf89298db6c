#!/usr/bin/env bash
# The whole test suite under AddressSanitizer (leak checks on, but for the desktop tests
# that drive a GL driver) and UndefinedBehaviorSanitizer: installs what is missing, builds
# into build-asan/ (or $DF_ASAN_BUILD_DIR) and runs every test there, the JVM tests and the
# corpus replay of every fuzz target included. Any sanitizer report fails its test. Extra
# arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build="${DF_ASAN_BUILD_DIR:-build-asan}"
# The same options as the "asan" test preset; set your own to override them.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
DF_BUILD_DIR="$build" scripts/build.sh -DDF_SANITIZE=ON -DDF_BENCH=OFF "$@"
ctest --test-dir "$build" --output-on-failure --parallel "${DF_JOBS:-$(nproc)}" --timeout 1800
