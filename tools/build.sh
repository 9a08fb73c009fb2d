#!/usr/bin/env bash
# Installs what the build needs, cross-builds the third-party libraries and builds the project for
# the given triplets (default: both). Build trees: $QH_BUILD_DIR/<triplet> (default ./build);
# QH_JOBS sets the number of parallel compile jobs (default: all cores); QH_TARGETS names the CMake
# targets to build (default: all, test programs included).
#   tools/build.sh [i686-w64-mingw32] [x86_64-w64-mingw32]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_root=${QH_BUILD_DIR:-$here/build}
triplets=("$@")
[ ${#triplets[@]} -gt 0 ] || triplets=(i686-w64-mingw32 x86_64-w64-mingw32)

"$here/tools/install-packages.sh"
"$here/tools/build-deps.sh" --fetch
"$here/tools/build-mupdf.sh" --fetch
"$here/tools/build-qpdf.sh" --fetch

mkdir -p "$build_root"
declare -A prefix mupdf qpdf

# Runs one dependency script for every triplet side by side (each logs to its own file) and keeps
# the install prefix each one prints in the associative array named first.
#   build_each ARRAY "what it builds" SCRIPT [with-deps]
build_each() {
  local -n into=$1
  local what=$2 script=$3 withDeps=${4:-} t
  for t in "${triplets[@]}"; do
    local args=("$t")
    [ -z "$withDeps" ] || args+=("${prefix[$t]}")
    "$here/tools/$script" "${args[@]}" > "$build_root.$script-$t" &
  done
  wait
  for t in "${triplets[@]}"; do
    into[$t]=$(tail -n1 "$build_root.$script-$t")
    rm -f "$build_root.$script-$t"
    [ -f "${into[$t]}/.complete" ] || { echo "$what for $t did not build" >&2; exit 1; }
  done
}

build_each prefix "the libraries" build-deps.sh
# The PDF renderer and the PDF library's structure and encryption code take libjpeg from there.
build_each mupdf "the PDF renderer" build-mupdf.sh with-deps
build_each qpdf "the PDF structure library" build-qpdf.sh with-deps

for t in "${triplets[@]}"; do
  type=Debug
  [ "$t" = i686-w64-mingw32 ] && type=Release   # the shipped build
  cmake -S "$here" -B "$build_root/$t" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-$t.cmake" \
    -DCMAKE_BUILD_TYPE=$type -DQH_DEPS_PREFIX="${prefix[$t]}" \
    -DQH_MUPDF_PREFIX="${mupdf[$t]}" -DQH_QPDF_PREFIX="${qpdf[$t]}" > /dev/null
  targets=()
  for target in ${QH_TARGETS:-}; do targets+=(--target "$target"); done
  cmake --build "$build_root/$t" -j "${QH_JOBS:-$(nproc)}" "${targets[@]}"
done
