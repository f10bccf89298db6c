#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the desktop player need, or only
# the packages named as arguments (for scripts that need more, e.g. scripts/third-party.sh).
# As root it runs apt-get itself; otherwise it prints the exact command to run.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libjpeg62-turbo-dev libwebp-dev zlib1g-dev libfreetype-dev
  libpugixml-dev nlohmann-json3-dev
  libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev libgl1-mesa-dri xvfb xauth
  python3-pil lame fonts-dejavu-core
  openjdk-17-jdk-headless
  clang libclang-rt-14-dev clang-format clang-tidy
)

[ $# -eq 0 ] || PACKAGES=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
