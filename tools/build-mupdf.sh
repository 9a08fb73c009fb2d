#!/usr/bin/env bash
# Cross-builds the PDF renderer (MuPDF with FreeType, OpenJPEG, jbig2dec and the CJK font) for one
# mingw triplet from Debian's source packages, and prints its install prefix. It has its own
# source folder and cache key, so the other libraries' prefix is not rebuilt when this one changes.
# libjpeg comes from the prefix that tools/build-deps.sh made for the same triplet.
#   tools/build-mupdf.sh --fetch
#   tools/build-mupdf.sh i686-w64-mingw32|x86_64-w64-mingw32 DEPS_PREFIX
set -euo pipefail

triplet=${1:?usage: build-mupdf.sh --fetch or a triplet and the dependency prefix}
# shellcheck source=tools/deps-common.sh
. "$(dirname "$0")/deps-common.sh"
sources=$cache/sources-mupdf
packages=(mupdf freetype openjpeg2 jbig2dec)
# The CJK font drawn for Chinese, Japanese and Korean fonts a PDF names but does not embed:
# WenQuanYi Micro Hei, which has Latin letters, digits and punctuation beside its ideographs (Droid
# Sans Fallback has none, so such text came out as boxes), with the characters only Droid Sans
# Fallback has (CJK extension A, vertical punctuation) merged in. The fontTools module is the
# system Python's (Debian package python3-fonttools).
cjk_base=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
cjk_extra=/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
jobs=${QH_JOBS:-$(nproc)}

[ "$triplet" = --fetch ] && { fetch_sources "${packages[@]}"; exit 0; }
deps=${2:?usage: build-mupdf.sh TRIPLET DEPS_PREFIX}
[ -f "$deps/.complete" ] || { log "no complete dependency prefix at $deps"; exit 1; }
[ -f "$cjk_base" ] || { log "missing $cjk_base (package fonts-wqy-microhei)"; exit 1; }
[ -f "$cjk_extra" ] || { log "missing $cjk_extra (package fonts-droid-fallback)"; exit 1; }
/usr/bin/python3 -c 'import fontTools' 2>/dev/null || { log "missing package python3-fonttools"; exit 1; }
fetch_sources "${packages[@]}"
key=$( {
  cat "$sources"/*.fetched
  echo "$deps"
  dpkg-query -W -f='${Version} ' fonts-droid-fallback fonts-wqy-microhei python3-fonttools
  "/usr/bin/$triplet-gcc-posix" --version | head -n1
  cat "$0" "$here/tools/deps-common.sh" "$here/tools/merge-cjk-font.py" "$here/cmake/mupdf/"* \
    "$here/cmake/toolchain-mingw-common.cmake"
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

# Debian's patches for files that are not in the main tarballs (demo programs, documents) are left
# out.
unpack --skip-unapplicable freetype "$work/freetype"
unpack --skip-unapplicable openjpeg2 "$work/openjpeg"
unpack --skip-unapplicable jbig2dec "$work/jbig2dec"
unpack --skip-unapplicable mupdf "$work/mupdf"
patch -d "$work/mupdf" -p1 -s < "$here/cmake/mupdf/html-off.patch"
patch -d "$work/mupdf" -p1 -s < "$here/cmake/mupdf/jpx-context-per-thread.patch"
patch -d "$work/mupdf" -p1 -s < "$here/cmake/mupdf/password-bytes.patch"
patch -d "$work/mupdf" -p1 -s < "$here/cmake/mupdf/cjk-font-names.patch"

cmake_build freetype "$work/freetype" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON
cmake_build openjpeg "$work/openjpeg" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
  -DBUILD_CODEC=OFF -DBUILD_TESTING=OFF
cp "$here/cmake/mupdf/jbig2dec.cmake" "$work/jbig2dec/CMakeLists.txt"
cmake_build jbig2dec "$work/jbig2dec"
cp "$here/cmake/mupdf/mupdf.cmake" "$work/mupdf/CMakeLists.txt"
cp "$here/cmake/mupdf/cjk-font.c" "$work/mupdf/cjk-font.c"
log "making the CJK font"
/usr/bin/python3 "$here/tools/merge-cjk-font.py" "$cjk_base" 0 "$cjk_extra" "$work/cjk-font.ttf" \
  > "$work/cjk-font.log" 2>&1 || { cat "$work/cjk-font.log" >&2; exit 1; }
cmake_build mupdf "$work/mupdf" -DQH_PREFIX="$tmp" -DQH_FONT_FILE="$work/cjk-font.ttf" \
  -DQH_JPEG_INCLUDE="$deps/include"

# The licences of what the programs link, for the package.
mkdir -p "$tmp/share/licenses"
cp "$work/mupdf/COPYING" "$tmp/share/licenses/mupdf.txt"
cp "$work/jbig2dec/LICENSE" "$tmp/share/licenses/jbig2dec.txt"
cp "$work/freetype/docs/FTL.TXT" "$tmp/share/licenses/freetype.txt"
cp "$work/openjpeg/LICENSE" "$tmp/share/licenses/openjpeg.txt"
cp "$work/mupdf/resources/fonts/urw/OFL.txt" "$tmp/share/licenses/urw-fonts.txt"
cp "$work/mupdf/resources/fonts/droid/NOTICE" "$tmp/share/licenses/droid-font.txt"
# Debian's copyright file names the licence; the licence's own text follows it.
{
  cat /usr/share/doc/fonts-wqy-microhei/copyright
  printf '\nThe Apache License, Version 2.0, under which this product uses the font:\n\n'
  cat /usr/share/common-licenses/Apache-2.0
} > "$tmp/share/licenses/wqy-microhei-font.txt"
touch "$tmp/.complete"
rm -rf "$prefix"
mv "$tmp" "$prefix"
log "installed into $prefix"
echo "$prefix"
