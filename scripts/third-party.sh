#!/usr/bin/env bash
# Builds the C libraries the engine links (zlib, libpng, libjpeg-turbo, libwebp, FreeType, pugixml) from
# Debian's own source packages as static libraries into a prefix of ours, for the builds that
# cannot use the system's copies:
#
#   scripts/third-party.sh wasm [--refresh]   WebAssembly with Emscripten, into build-deps/wasm/prefix
#                                              (nlohmann-json's headers and CMake package copied in)
#   scripts/third-party.sh fuzz [--refresh]   clang with libFuzzer coverage, AddressSanitizer and
#                                              UBSan, into build-deps/fuzz/prefix
#   scripts/third-party.sh TARGET --prefix    prints the prefix and builds nothing
#
# It installs what is missing (as root with apt-get, otherwise it prints the command). The
# sources come from the Debian archive that the system's own apt sources name, through a private
# apt setup under build-deps/apt; the system's sources and lists stay untouched. A prefix is
# rebuilt only when this script, the toolchain or a source package version changes; otherwise
# the run returns at once. The archive's index is read on the first run and again with
# --refresh, which picks up new package versions (and so rebuilds). DF_DEPS_DIR moves
# build-deps/; logs of each library's build are in build-deps/TARGET/logs/.
#
# CMake finds the wasm prefix through emcmake cmake -DCMAKE_FIND_ROOT_PATH=PREFIX (Emscripten's
# toolchain searches only its root paths, so CMAKE_PREFIX_PATH alone finds nothing) and the fuzz
# prefix through -DCMAKE_PREFIX_PATH=PREFIX.
set -euo pipefail

self=$(readlink -f "${BASH_SOURCE[0]}")
repo=$(cd "$(dirname "$self")/.." && pwd)
deps=${DF_DEPS_DIR:-$repo/build-deps}
SOURCES=(zlib libpng1.6 libjpeg-turbo libwebp freetype pugixml)

usage() {
  sed -n '5,10p' "$self" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

target=${1:-}
[ $# -gt 0 ] && shift
case $target in wasm | fuzz) ;; *) usage ;; esac
refresh=0
for arg in "$@"; do
  case $arg in
    --refresh) refresh=1 ;;
    --prefix) echo "$deps/$target/prefix"; exit 0 ;;
    *) usage ;;
  esac
done

prefix=$deps/$target/prefix
stamp=$prefix/.built-from
versions=$deps/src/versions

# What a prefix is built from besides the sources; dpkg-query answers in milliseconds, so the
# up-to-date check stays instant.
toolchain() {
  if [ "$target" = wasm ]; then
    dpkg-query -W -f='${Package} ${Version}\n' emscripten nlohmann-json3-dev 2>/dev/null || echo missing
  else
    dpkg-query -W -f='${Package} ${Version}\n' clang-14 libclang-rt-14-dev 2>/dev/null || echo missing
  fi
}

cache_key() {
  { sha256sum <"$self"; echo "$target"; toolchain; cat "$versions"; } | sha256sum | cut -d' ' -f1
}

if [ "$refresh" = 0 ] && [ -f "$versions" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(cache_key)" ]; then
  echo "$target libraries up to date in $prefix" >&2
  exit 0
fi

# --- What the build needs from Debian ---------------------------------------------------------

packages=(dpkg-dev cmake ninja-build make)
if [ "$target" = wasm ]; then
  packages+=(emscripten nodejs nlohmann-json3-dev)
else
  packages+=(clang libclang-rt-14-dev)
fi
"$(dirname "$0")/deps.sh" "${packages[@]}"

mkdir -p "$deps/src"

# --- Debian's sources through a private apt setup -----------------------------------------------

apt_dir=$deps/apt
APT=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
     -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")

# A deb-src twin of the system's main Debian entry (its first stanza: the archive and its
# updates suite), so the sources match the archive the system installs from. The security
# archive's index is readable here but its pool is not, so it stays out.
write_apt_sources() {
  rm -rf "$apt_dir/sources"
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local deb822=/etc/apt/sources.list.d/debian.sources
  if [ -f "$deb822" ]; then
    grep -v '^#' "$deb822" | awk 'NF == 0 && seen {exit} NF {seen = 1; print}' |
      sed 's/^Types:.*/Types: deb-src/' >"$apt_dir/sources/debian.sources"
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb\s.*debian' /etc/apt/sources.list | grep -v security |
      sed 's/^deb\s/deb-src /' >"$apt_dir/sources/debian.list" || true
  fi
  if [ -z "$(cat "$apt_dir/sources/"* 2>/dev/null)" ]; then
    echo "No Debian entry in /etc/apt/sources.list{,.d}: cannot fetch the source packages" >&2
    exit 1
  fi
}

# Resolves the current version of every source package, downloads what is not here yet (apt
# checks each file against the archive's signed index) and unpacks it with Debian's patches.
# Writes build-deps/src/versions: "package version directory" per line.
fetch_sources() {
  write_apt_sources
  echo "Reading Debian's source index" >&2
  apt-get "${APT[@]}" -q update >"$deps/src/apt-update.log" 2>&1 ||
    { cat "$deps/src/apt-update.log" >&2; exit 1; }
  # apt downloads as its unprivileged user when it may write the folder.
  local dl=$deps/src/download
  mkdir -p "$dl"
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$dl"; fi
  # Asked in an empty folder, since apt lists only the files it would still have to fetch.
  local uris empty
  empty=$(mktemp -d)
  uris=$(cd "$empty" && apt-get "${APT[@]}" source --download-only --print-uris "${SOURCES[@]}")
  rmdir "$empty"
  (cd "$dl" && apt-get "${APT[@]}" -q source --download-only "${SOURCES[@]}" >"$deps/src/apt-source.log" 2>&1) ||
    { cat "$deps/src/apt-source.log" >&2; exit 1; }
  local out=$versions.new pkg dsc dir
  : >"$out"
  for pkg in "${SOURCES[@]}"; do
    dsc=$(awk -v p="$pkg" '$2 ~ "^" p "_.*\\.dsc$" {print $2}' <<<"$uris")
    [ -n "$dsc" ] || { echo "No source package $pkg in the archive" >&2; exit 1; }
    dir=${dsc%.dsc}
    if [ ! -d "$deps/src/$dir" ]; then
      rm -rf "$deps/src/$dir.tmp"
      dpkg-source -x "$dl/$dsc" "$deps/src/$dir.tmp" >"$deps/src/$dir.unpack.log" 2>&1 ||
        { cat "$deps/src/$dir.unpack.log" >&2; exit 1; }
      mv "$deps/src/$dir.tmp" "$deps/src/$dir"
    fi
    echo "$pkg ${dir#*_} $dir $(grep -F " $dsc " <<<"$uris" | awk '{print $4}')" >>"$out"
  done
  mv "$out" "$versions"
}

exec 9>"$deps/src/.lock"
flock 9
sources_present() {
  [ -f "$versions" ] || return 1
  local pkg dir
  # A package added to SOURCES since the last fetch is fetched too.
  for pkg in "${SOURCES[@]}"; do awk -v p="$pkg" '$1 == p {f = 1} END {exit !f}' "$versions" || return 1; done
  for dir in $(awk '{print $3}' "$versions"); do [ -d "$deps/src/$dir" ] || return 1; done
}
if [ "$refresh" = 1 ] || ! sources_present; then
  fetch_sources
fi
flock -u 9

# --- The build ----------------------------------------------------------------------------------

exec 8>"$deps/$target.lock"
flock 8
key=$(cache_key)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
  echo "$target libraries up to date in $prefix" >&2
  exit 0
fi

src_of() { echo "$deps/src/$(awk -v p="$1" '$1 == p {print $3}' "$versions")"; }

jobs=${DF_JOBS:-$(nproc)}
work=$deps/$target/build
logs=$deps/$target/logs
rm -rf "$prefix" "$work" "$logs"
mkdir -p "$prefix/include" "$prefix/lib" "$work" "$logs"

if [ "$target" = wasm ]; then
  export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
  node=$(command -v node)
  CFLAGS_ALL="-O2"
  CFLAGS_RELEASE="-DNDEBUG"
  CONFIGURE=(emconfigure)
  CMAKE=(emcmake cmake "-DCMAKE_CROSSCOMPILING_EMULATOR=$node;--no-experimental-fetch")
  MAKE=(emmake make)
  export CC=emcc CXX=em++
else
  # The same instrumentation as fuzz/CMakeLists.txt gives our own code, so the decoders'
  # branches count as coverage and their faults stop the run; assertions stay on.
  CFLAGS_ALL="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
  CFLAGS_RELEASE=""
  CONFIGURE=()
  CMAKE=(cmake)
  MAKE=(make)
  export CC=clang CXX=clang++
fi
ZLIB_HINTS=(-DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include")

cmake_lib() {
  local name=$1 src=$2
  shift 2
  # An absolute libdir: libjpeg-turbo resolves a relative one against the working directory.
  "${CMAKE[@]}" -S "$src" -B "$work/$name" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="$CFLAGS_ALL" -DCMAKE_CXX_FLAGS="$CFLAGS_ALL" \
    -DCMAKE_C_FLAGS_RELEASE="$CFLAGS_RELEASE" -DCMAKE_CXX_FLAGS_RELEASE="$CFLAGS_RELEASE" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" "$@"
  # libjpeg-turbo installs its headers only after every target is built.
  cmake --build "$work/$name" --parallel "$jobs"
  cmake --install "$work/$name"
}

build_zlib() {
  # Its CMake route misses a file that Debian's tarball drops; configure builds out of tree.
  mkdir -p "$work/zlib"
  (cd "$work/zlib" && CFLAGS="$CFLAGS_ALL $CFLAGS_RELEASE" "${CONFIGURE[@]}" "$(src_of zlib)/configure" \
      --static --prefix="$prefix" && "${MAKE[@]}" -j"$jobs" install)
}

build_libpng() {
  cmake_lib libpng "$(src_of libpng1.6)" "${ZLIB_HINTS[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF
}

build_libjpeg() {
  cmake_lib libjpeg "$(src_of libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
}

build_libwebp() {
  # The library alone, without its tools or threads (the browser build has none).
  cmake_lib libwebp "$(src_of libwebp)" -DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF \
    -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
    -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF \
    -DWEBP_BUILD_EXTRAS=OFF -DWEBP_USE_THREAD=OFF -DWEBP_ENABLE_SIMD=OFF
}

# The browser build reads TrueType fonts only: FreeType's module list, which its build looks
# for in its build folder before its sources, names just what a TrueType face is drawn with
# (the other drivers and renderers are then never linked into the program).
write_freetype_modules() {
  mkdir -p "$work/freetype/include/freetype/config"
  cat >"$work/freetype/include/freetype/config/ftmodule.h" <<'EOF_MODULES'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
EOF_MODULES
}

build_freetype() {
  if [ "$target" = wasm ]; then write_freetype_modules; fi
  cmake_lib freetype "$(src_of freetype)" "${ZLIB_HINTS[@]}" -DBUILD_SHARED_LIBS=OFF \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON \
    -DFT_REQUIRE_ZLIB=ON
}

build_pugixml() {
  cmake_lib pugixml "$(src_of pugixml)" -DBUILD_SHARED_LIBS=OFF
}

copy_nlohmann() {
  cp -r /usr/include/nlohmann "$prefix/include/"
  # Its CMake package finds the headers relative to itself, so the copy points into the prefix.
  mkdir -p "$prefix/share/cmake"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}

steps=(zlib libpng libjpeg libwebp freetype pugixml)
[ "$target" = wasm ] && steps+=(nlohmann)
start=$SECONDS
for step in "${steps[@]}"; do
  t0=$SECONDS
  fn=build_$step
  [ "$step" = nlohmann ] && fn=copy_nlohmann
  if ! "$fn" >"$logs/$step.log" 2>&1; then
    tail -40 "$logs/$step.log" >&2
    echo "Building $step for $target failed; the whole log is $logs/$step.log" >&2
    exit 1
  fi
  echo "$target: $step built in $((SECONDS - t0)) s" >&2
done
echo "$key" >"$stamp"
echo "$target libraries built in $((SECONDS - start)) s into $prefix" >&2
