#!/usr/bin/env bash
# Cross-builds the PDF structure and encryption library (qpdf, static, with its own crypto code) for
# one mingw triplet from Debian's source package, and prints its install prefix. It has its own
# source folder and cache key, so no other library's prefix is rebuilt when this one changes.
# zlib is Debian's mingw package; libjpeg comes from the prefix tools/build-deps.sh made.
#   tools/build-qpdf.sh --fetch
#   tools/build-qpdf.sh i686-w64-mingw32|x86_64-w64-mingw32 DEPS_PREFIX
set -euo pipefail

triplet=${1:?usage: build-qpdf.sh --fetch or a triplet and the dependency prefix}
# shellcheck source=tools/deps-common.sh
. "$(dirname "$0")/deps-common.sh"
sources=$cache/sources-qpdf
jobs=${QH_JOBS:-$(nproc)}

[ "$triplet" = --fetch ] && { fetch_sources qpdf; exit 0; }
deps=${2:?usage: build-qpdf.sh TRIPLET DEPS_PREFIX}
[ -f "$deps/.complete" ] || { log "no complete dependency prefix at $deps"; exit 1; }
fetch_sources qpdf
key=$( {
  cat "$sources/qpdf.fetched"
  echo "$deps"
  "/usr/bin/$triplet-gcc-posix" --version | head -n1
  cat "$0" "$here/tools/deps-common.sh" "$here/cmake/toolchain-mingw-common.cmake"
} | sha256sum | cut -c1-16)
prefix=$cache/qpdf/$key/$triplet
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

tmp=$prefix.tmp.$$
work=$cache/qpdf/$key/work-$triplet.$$
trap 'rm -rf "$work" "$tmp"' EXIT
rm -rf "$tmp"; mkdir -p "$tmp/lib" "$tmp/include" "$tmp/share/licenses" "$work"
unpack qpdf "$work/qpdf"
# mingw's import libraries are lower-case and this machine's file names are case-sensitive: with
# "Advapi32" every configure check fails to link and the sources miss their <stdint.h>.
sed -i 's/CMAKE_REQUIRED_LIBRARIES Advapi32)/CMAKE_REQUIRED_LIBRARIES advapi32)/' "$work/qpdf/CMakeLists.txt"
grep -q 'CMAKE_REQUIRED_LIBRARIES advapi32)' "$work/qpdf/CMakeLists.txt" \
  || { log "the configure checks' library name was not found"; exit 1; }

# pkg-config would answer with the build machine's own zlib and libjpeg: it is kept out, and the
# mingw archives are named directly (the import library libz.dll.a would need zlib1.dll).
log "building qpdf"
PKG_CONFIG_LIBDIR=/nonexistent PKG_CONFIG_PATH= cmake -S "$work/qpdf" -B "$work/build" \
  -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-$triplet.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$tmp" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_DOC=OFF \
  -DUSE_IMPLICIT_CRYPTO=OFF -DREQUIRE_CRYPTO_NATIVE=ON \
  -DZLIB_H_PATH="/usr/$triplet/include" -DZLIB_LIB_PATH="/usr/$triplet/lib/libz.a" \
  -DLIBJPEG_H_PATH="$deps/include" -DLIBJPEG_LIB_PATH="$deps/lib/libjpeg.a" \
  > "$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
grep -q 'Native crypto enabled: ON' "$work/configure.log" || { log "native crypto is not enabled"; exit 1; }
# Only the library: the command-line programs, tests and examples are not needed.
cmake --build "$work/build" --target libqpdf -j "$jobs" > "$work/build.log" 2>&1 \
  || { tail -n 40 "$work/build.log" >&2; exit 1; }

cp "$work/build/libqpdf/libqpdf.a" "$tmp/lib/"
cp -r "$work/qpdf/include/qpdf" "$tmp/include/"
cp "$work/qpdf/LICENSE.txt" "$tmp/share/licenses/qpdf.txt"
cp "$work/qpdf/NOTICE.md" "$tmp/share/licenses/qpdf-notice.md"
touch "$tmp/.complete"
rm -rf "$prefix"
mv "$tmp" "$prefix"
log "installed into $prefix"
echo "$prefix"
