#!/usr/bin/env bash
# Fresh machine to playing in a browser: installs what is missing, builds the browser game
# (scripts/build-web.sh) and serves it on this computer only, at 127.0.0.1, as a static host
# would: the build's brotli and gzip copies and the headers of the folder's _headers file
# (apps/web/site_server.mjs). Prints the address to open; Ctrl-C stops the server.
#
#   scripts/play-web.sh [PORT]      (default 8480, or $DF_WEB_PORT)
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-${DF_WEB_PORT:-8480}}
if ! [[ "$port" =~ ^[0-9]{1,5}$ ]] || [ "$port" -lt 1024 ] || [ "$port" -gt 65535 ]; then
  echo "play-web.sh: the port must be a number from 1024 to 65535, not '$port'" >&2
  exit 2
fi
scripts/build-web.sh >/dev/null
site=${DF_WEB_BUILD_DIR:-build-web}/web
echo "Drummel Foss: open http://127.0.0.1:$port/ (Ctrl-C stops the server)"
exec node apps/web/site_server.mjs --root "$site" --port "$port" --host 127.0.0.1 >/dev/null
