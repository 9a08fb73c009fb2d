#!/usr/bin/env bash
# Cross-builds the PDF renderer (MuPDF with FreeType, OpenJPEG, jbig2dec and the CJK fallback font)
# for one mingw triplet from Debian's source packages, and prints its install prefix. It has its own
# source folder and cache key, so the other libraries' prefix is not rebuilt when this one changes.
# libjpeg comes from the prefix that tools/build-deps.sh made for the same triplet.
#   tools/build-mupdf.sh --fetch
#   tools/build-mupdf.sh i686-w64-mingw32|x86_64-w64-mingw32 DEPS_PREFIX
set -euo pipefail

triplet=${1:?usage: build-mupdf.sh --fetch or a triplet and the dependency prefix}
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${QH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qinghe}
sources=$cache/sources-mupdf
packages=(mupdf freetype openjpeg2 jbig2dec)
font=/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
jobs=${QH_JOBS:-$(nproc)}

log() { echo "build-mupdf[$triplet]: $*" >&2; }

# Each package's .fetched file names the .dsc that arrived whole.
fetch_sources() {
  mkdir -p "$sources"
  local p v dsc
  for p in "${packages[@]}"; do
    [ -s "$sources/$p.fetched" ] && continue
    log "fetching source package $p"
    # The security suite's sources are not always on the mirror: try each version, newest first.
    for v in $(apt-cache showsrc "$p" | sed -n 's/^Version: //p' | sort -u | sort -r -V); do
      dsc="${p}_${v#*:}.dsc"
      if (cd "$sources" && apt-get source --download-only -qq "$p=$v" >/dev/null 2>&1) \
          && [ -f "$sources/$dsc" ]; then
        echo "$dsc" > "$sources/$p.fetched"
        break
      fi
    done
    [ -s "$sources/$p.fetched" ] || { log "could not fetch $p"; exit 1; }
  done
}

# The files a .dsc lists, matching a pattern.
dsc_file() {
  sed -n '/^Files:/,/^[^ ]/p' "$sources/$1" | awk 'NF == 3 { print $3 }' | grep -E "$2" | head -n1
}

# Unpacks a source package into $2 and applies Debian's patch series.
unpack() {
  local p=$1 dest=$2 dsc orig deb patch
  dsc=$(cat "$sources/$p.fetched")
  orig=$(dsc_file "$dsc" '\.orig\.tar\.')
  deb=$(dsc_file "$dsc" '\.debian\.tar\.')
  mkdir -p "$dest"
  tar -xf "$sources/$orig" -C "$dest" --strip-components=1
  [ -n "$deb" ] || return 0
  tar -xf "$sources/$deb" -C "$dest"
  [ -f "$dest/debian/patches/series" ] || return 0
  while read -r patch _; do
    case "$patch" in ''|'#'*) continue ;; esac
    # Patches for files that are not in the main tarball (demo programs, documents) are skipped.
    if patch -d "$dest" -p1 -s -N --dry-run < "$dest/debian/patches/$patch" >/dev/null 2>&1; then
      patch -d "$dest" -p1 -s -N < "$dest/debian/patches/$patch"
    else
      log "$p: skipped Debian patch $patch"
    fi
  done < "$dest/debian/patches/series"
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
deps=${2:?usage: build-mupdf.sh TRIPLET DEPS_PREFIX}
[ -f "$deps/.complete" ] || { log "no complete dependency prefix at $deps"; exit 1; }
[ -f "$font" ] || { log "missing $font (package fonts-droid-fallback)"; exit 1; }
fetch_sources
key=$( {
  cat "$sources"/*.fetched
  echo "$deps"
  dpkg-query -W -f='${Version}' fonts-droid-fallback
  "/usr/bin/$triplet-gcc-posix" --version | head -n1
  cat "$0" "$here/cmake/mupdf/"* "$here/cmake/toolchain-mingw-common.cmake"
} | sha256sum | cut -c1-16)
prefix=$cache/mupdf/$key/$triplet
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

tmp=$prefix.tmp.$$
work=$cache/mupdf/$key/work-$triplet.$$
trap 'rm -rf "$work" "$tmp"' EXIT
rm -rf "$tmp"; mkdir -p "$tmp" "$work"

unpack freetype "$work/freetype"
unpack openjpeg2 "$work/openjpeg"
unpack jbig2dec "$work/jbig2dec"
unpack mupdf "$work/mupdf"
patch -d "$work/mupdf" -p1 -s < "$here/cmake/mupdf/html-off.patch"

cmake_build freetype "$work/freetype" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON
cmake_build openjpeg "$work/openjpeg" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
  -DBUILD_CODEC=OFF -DBUILD_TESTING=OFF
cp "$here/cmake/mupdf/jbig2dec.cmake" "$work/jbig2dec/CMakeLists.txt"
cmake_build jbig2dec "$work/jbig2dec"
cp "$here/cmake/mupdf/mupdf.cmake" "$work/mupdf/CMakeLists.txt"
cp "$here/cmake/mupdf/droid-font.c" "$work/mupdf/droid-font.c"
cmake_build mupdf "$work/mupdf" -DQH_PREFIX="$tmp" -DQH_FONT_FILE="$font" \
  -DQH_JPEG_INCLUDE="$deps/include"

# The licences of what the programs link, for the package.
mkdir -p "$tmp/share/licenses"
cp "$work/mupdf/COPYING" "$tmp/share/licenses/mupdf.txt"
cp "$work/jbig2dec/LICENSE" "$tmp/share/licenses/jbig2dec.txt"
cp "$work/freetype/docs/FTL.TXT" "$tmp/share/licenses/freetype.txt"
cp "$work/openjpeg/LICENSE" "$tmp/share/licenses/openjpeg.txt"
cp "$work/mupdf/resources/fonts/urw/OFL.txt" "$tmp/share/licenses/urw-fonts.txt"
cp "$work/mupdf/resources/fonts/droid/NOTICE" "$tmp/share/licenses/droid-font.txt"
touch "$tmp/.complete"
rm -rf "$prefix"
mv "$tmp" "$prefix"
log "installed into $prefix"
echo "$prefix"
