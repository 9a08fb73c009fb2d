#!/usr/bin/env bash
# Cross-builds the third-party libraries for one mingw triplet from Debian's source packages into a
# cache outside the checkout, and prints the install prefix. A prefix is reused while the source
# versions, the compiler and these build files stay the same.
#   tools/build-deps.sh i686-w64-mingw32|x86_64-w64-mingw32
set -euo pipefail

triplet=${1:?usage: build-deps.sh --fetch or a triplet}
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${QH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qinghe}
sources=$cache/sources
packages=(libpng1.6 libjpeg-turbo libharu zlib)
jobs=$(nproc)

log() { echo "build-deps[$triplet]: $*" >&2; }

fetch_sources() {
  mkdir -p "$sources"
  local p v
  for p in "${packages[@]}"; do
    [ -f "$sources/$p.fetched" ] && continue
    log "fetching source package $p"
    # The security suite's sources are not on the mirror: try each known version, newest first.
    # libharu's Debian tarball is missing everywhere; its .orig tarball is enough.
    for v in $(apt-cache showsrc "$p" | sed -n 's/^Version: //p' | sort -u | sort -r -V); do
      if (cd "$sources" && apt-get source --download-only -qq "$p=$v" >/dev/null 2>&1); then
        break
      fi
    done
    ls "$sources/${p}"_*.orig.tar.* >/dev/null 2>&1 || { log "could not fetch $p"; exit 1; }
    touch "$sources/$p.fetched"
  done
}

# Unpacks a source package into $2, applying Debian's patch series when its tarball is there.
unpack() {
  local p=$1 dest=$2 orig deb
  orig=$(ls "$sources/${p}"_*.orig.tar.* | head -n1)
  mkdir -p "$dest"
  tar -xf "$orig" -C "$dest" --strip-components=1
  deb=$(ls "$sources/${p}"_*.debian.tar.* 2>/dev/null | head -n1 || true)
  if [ -n "$deb" ]; then
    tar -xf "$deb" -C "$dest"
    if [ -f "$dest/debian/patches/series" ]; then
      local patch
      while read -r patch _; do
        case "$patch" in ''|'#'*) continue ;; esac
        patch -d "$dest" -p1 -s -N < "$dest/debian/patches/$patch"
      done < "$dest/debian/patches/series"
    fi
  fi
}

cmake_build() {
  local name=$1 srcdir=$2; shift 2
  log "building $name"
  cmake -S "$srcdir" -B "$work/build-$name" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-$triplet.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$tmp" \
    -DCMAKE_PREFIX_PATH="$tmp" -DCMAKE_FIND_ROOT_PATH="/usr/$triplet;$tmp" \
    -DZLIB_LIBRARY="/usr/$triplet/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triplet/include" \
    "$@" > "$work/$name.configure.log" 2>&1 || { tail -n 40 "$work/$name.configure.log" >&2; exit 1; }
  cmake --build "$work/build-$name" -j "$jobs" > "$work/$name.build.log" 2>&1 \
    || { tail -n 40 "$work/$name.build.log" >&2; exit 1; }
  cmake --install "$work/build-$name" > /dev/null
}

[ "$triplet" = --fetch ] && { fetch_sources; exit 0; }
fetch_sources
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
key=$( {
  ls "$sources" | grep -E '\.dsc$' | sort
  echo "googletest $gtest_version"
  "/usr/bin/$triplet-gcc-posix" --version | head -n1
  cat "$0" "$here/cmake/deps/"* "$here/cmake/toolchain-mingw-common.cmake"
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
