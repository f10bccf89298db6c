#!/usr/bin/env bash
# Builds the WebAssembly libraries (scripts/third-party.sh wasm, cached), links a small program
# against them with em++ and runs it in Node: it decodes a PNG, a WebP and a JPEG, renders a
# glyph with FreeType from a font file, parses XML and JSON, and round-trips zlib. Prints each check, the
# sizes of what it linked (raw and gzipped), and "N passed, N failed"; exits non-zero on a failure.
#
#   tests/web/check-third-party.sh        (DF_WEB_CHECK_DIR: output folder, default build-deps/wasm/check)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

"$repo/scripts/third-party.sh" wasm
prefix=$("$repo/scripts/third-party.sh" wasm --prefix)

font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
if [ ! -f "$font" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends fonts-dejavu-core
  else
    echo "Missing the font. Run:" >&2
    echo "  sudo apt-get install -y fonts-dejavu-core" >&2
    exit 1
  fi
fi

out=${DF_WEB_CHECK_DIR:-$(dirname "$prefix")/check}
mkdir -p "$out"
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

# Only the prefix's headers: em++ never searches the host's /usr/include, so nothing leaks in.
em++ -std=c++20 -O2 -Wall -Wextra -Werror \
  -isystem "$prefix/include" -isystem "$prefix/include/freetype2" \
  "$here/third_party_check.cpp" -o "$out/third_party_check.js" \
  -L"$prefix/lib" -lpng16 -ljpeg -lwebp -lfreetype -lpugixml -lz \
  -sUSE_SDL=0 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node \
  --preload-file "$font@/fonts/DejaVuSans.ttf"

for f in "$out"/third_party_check.{wasm,js,data}; do
  printf '%-22s %8d bytes, %8d gzipped\n' "$(basename "$f")" "$(stat -c %s "$f")" "$(gzip -9c "$f" | wc -c)"
done
(cd "$out" && node --no-experimental-fetch third_party_check.js /fonts/DejaVuSans.ttf)
