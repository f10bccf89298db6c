#!/usr/bin/env bash
# The format and the static checks CI holds every change to: clang-format (.clang-format)
# over every C++ file in git, clang-tidy (.clang-tidy) over every source of the engine,
# the backends, the game and the players, through build/'s compile commands (or
# $DF_BUILD_DIR's). Build first (scripts/build.sh); `--fix-format` rewrites the files.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${DF_BUILD_DIR:-build}"

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix-format" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run -Werror "${files[@]}"
echo "clang-format: ${#files[@]} files formatted"

if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: no $build/compile_commands.json; run scripts/build.sh first" >&2
  exit 1
fi
root=$(pwd)
run-clang-tidy -p "$build" -j "${DF_JOBS:-$(nproc)}" -quiet "$root/(engine|platform|game|apps)/" >"$build/clang-tidy.log" 2>&1 || {
  grep -E 'error:|warning:' "$build/clang-tidy.log" | sort -u >&2
  echo "clang-tidy: failed (full log in $build/clang-tidy.log)" >&2
  exit 1
}
echo "clang-tidy: clean"
