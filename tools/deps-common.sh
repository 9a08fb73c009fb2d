# The pieces the dependency scripts (tools/build-deps.sh, build-mupdf.sh, build-qpdf.sh) share:
# where the cache is, the log line, fetching Debian source packages, unpacking one with Debian's
# patches, and one CMake build into the prefix being made. Sourced, never run; the sourcing script
# sets $triplet before and $sources (its own source folder) after, and $work, $tmp and $jobs
# before it calls cmake_build.
#   log MESSAGE...
#   fetch_sources PACKAGE... [--orig-enough PACKAGE...]
#   unpack [--skip-unapplicable] PACKAGE DEST
#   cmake_build NAME SOURCE_DIR [CMAKE_ARGUMENT...]
# Those variables cross between this file and the sourcing script, which the checker cannot see.
# shellcheck shell=bash disable=SC2034,SC2154

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${QH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qinghe}
script_name=$(basename "$0" .sh)

log() { echo "${script_name}[$triplet]: $*" >&2; }

# Fetches each package once into $sources. Its .fetched file names the .dsc used: a newer version
# that failed half-way can leave files beside it, so its tarballs are read from that .dsc, never
# found by name. The packages after --orig-enough are taken without their Debian tarball when no
# version has one to download; they are then built as upstream shipped them.
fetch_sources() {
  local p v dsc orig orig_enough=''
  mkdir -p "$sources"
  for p in "$@"; do
    [ "$p" = --orig-enough ] && { orig_enough=1; continue; }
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
      if [ -n "$orig_enough" ] && [ -f "$sources/$dsc" ]; then
        orig=$(dsc_file "$dsc" '\.orig\.tar\.')
        if [ -n "$orig" ] && [ -f "$sources/$orig" ]; then
          echo "$dsc" > "$sources/$p.fetched"
          break
        fi
      fi
    done
    [ -s "$sources/$p.fetched" ] || { log "could not fetch $p"; exit 1; }
  done
}

# The first file in a .dsc's Files list whose name matches an extended regular expression, or
# nothing.
dsc_file() {
  pattern=$2 awk '
    /^Files:/ { files = 1; next }
    /^[^ ]/ { files = 0 }
    files && NF == 3 && found == "" && $3 ~ ENVIRON["pattern"] { found = $3 }
    END { print found }' "$sources/$1"
}

# Unpacks a fetched package into DEST and applies Debian's patch series. A patch that does not
# apply fails the build, or with --skip-unapplicable is left out and logged.
unpack() {
  local skip='' p dest dsc orig deb patch
  [ "$1" = --skip-unapplicable ] && { skip=1; shift; }
  p=$1 dest=$2
  dsc=$(cat "$sources/$p.fetched")
  orig=$(dsc_file "$dsc" '\.orig\.tar\.')
  deb=$(dsc_file "$dsc" '\.debian\.tar\.')
  mkdir -p "$dest"
  tar -xf "$sources/$orig" -C "$dest" --strip-components=1
  # Only a package fetched --orig-enough can be here without its Debian tarball.
  [ -n "$deb" ] && [ -f "$sources/$deb" ] || return 0
  tar -xf "$sources/$deb" -C "$dest"
  [ -f "$dest/debian/patches/series" ] || return 0
  while read -r patch _; do
    case "$patch" in ''|'#'*) continue ;; esac
    if [ -n "$skip" ] \
        && ! patch -d "$dest" -p1 -s -N --dry-run < "$dest/debian/patches/$patch" >/dev/null 2>&1; then
      log "$p: skipped Debian patch $patch"
      continue
    fi
    patch -d "$dest" -p1 -s -N < "$dest/debian/patches/$patch"
  done < "$dest/debian/patches/series"
}

# Configures, builds and installs one CMake project into $tmp; its logs stay in $work and the last
# lines of a failing one are shown.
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
