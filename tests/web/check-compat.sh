#!/usr/bin/env bash
# The browser build's stand-ins for what Emscripten's libc++ lacks (platform/web/compat), run in
# Node, and the same table against the host's own standard library, which sets the rules.
# Prints "N passed, N failed" for each; exits non-zero on a failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${DF_WEB_CHECK_DIR:-${DF_WEB_BUILD_DIR:-$repo/build-web}/checks}
mkdir -p "$out"
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

echo "host standard library:"
g++ -std=c++20 -O2 -Wall -Wextra -Werror "$here/compat_check.cpp" -o "$out/compat_native"
"$out/compat_native"
echo "browser build (Emscripten, in Node):"
em++ -std=c++20 -O2 -Wall -Wextra -Werror -include "$repo/platform/web/compat/libcxx_compat.h" \
  "$here/compat_check.cpp" -o "$out/compat_check.js" -sENVIRONMENT=node
(cd "$out" && node --no-experimental-fetch compat_check.js)
