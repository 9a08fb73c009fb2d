#!/usr/bin/env bash
# Cross-builds the third-party libraries for one mingw triplet from Debian's source packages into a
# cache outside the checkout, and prints the install prefix. A prefix is reused while the source
# versions, the compiler and these build files stay the same.
#   tools/build-deps.sh i686-w64-mingw32|x86_64-w64-mingw32
set -euo pipefail

triplet=${1:?usage: build-deps.sh --fetch or a triplet}
# shellcheck source=tools/deps-common.sh
. "$(dirname "$0")/deps-common.sh"
sources=$cache/sources
jobs=$(nproc)

# libharu's Debian tarball is missing everywhere; its .orig tarball is enough.
fetch() { fetch_sources libpng1.6 libjpeg-turbo zlib --orig-enough libharu; }

[ "$triplet" = --fetch ] && { fetch; exit 0; }
fetch
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
key=$( {
  cat "$sources"/*.fetched
  echo "googletest $gtest_version"
  "/usr/bin/$triplet-gcc-posix" --version | head -n1
  cat "$0" "$here/tools/deps-common.sh" "$here/cmake/deps/"* "$here/cmake/toolchain-mingw-common.cmake"
} | sha256sum | cut -c1-16)
prefix=$cache/deps/$key/$triplet
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

tmp=$prefix.tmp.$$
work=$cache/deps/$key/work-$triplet.$$
trap 'rm -rf "$work" "$tmp"' EXIT
rm -rf "$tmp"; mkdir -p "$tmp" "$work"

unpack zlib "$work/zlib"
unpack libpng1.6 "$work/libpng"
unpack libjpeg-turbo "$work/libjpeg"
unpack libharu "$work/libharu"

cmake_build libpng "$work/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -Dld-version-script=OFF
cmake_build libjpeg "$work/libjpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
  -DWITH_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=/usr/bin/nasm
cmake_build libharu "$work/libharu" -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON -DLIBHPDF_EXAMPLES=OFF \
  -DCMAKE_POLICY_VERSION_MINIMUM=3.5 -DPNG_PNG_INCLUDE_DIR="$tmp/include" \
  -DPNG_LIBRARY="$tmp/lib/libpng16.a"
cp "$here/cmake/deps/minizip.cmake" "$work/zlib/contrib/minizip/CMakeLists.txt"
cmake_build minizip "$work/zlib/contrib/minizip" -DMINIZIP_SOURCE_DIR="$work/zlib/contrib/minizip"
cmake_build googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF

# libharu installs a copy of zlib; the mingw package's libz.a is the one we link.
rm -f "$tmp/lib/libz.a" "$tmp/lib/libzlib"*.a
touch "$tmp/.complete"
rm -rf "$prefix"
mv "$tmp" "$prefix"
log "installed into $prefix"
echo "$prefix"
