#!/usr/bin/env bash
# Installs what the build needs, cross-builds the third-party libraries and builds the project for
# the given triplets (default: both). Build trees: $QH_BUILD_DIR/<triplet> (default ./build);
# QH_JOBS sets the number of parallel compile jobs (default: all cores).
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

# Both dependency trees build side by side; each logs to its own file.
declare -A prefix mupdf qpdf
for t in "${triplets[@]}"; do
  "$here/tools/build-deps.sh" "$t" > "$build_root.deps-$t" &
done
mkdir -p "$build_root"
wait
for t in "${triplets[@]}"; do
  prefix[$t]=$(tail -n1 "$build_root.deps-$t")
  rm -f "$build_root.deps-$t"
  [ -f "${prefix[$t]}/.complete" ] || { echo "dependencies for $t did not build" >&2; exit 1; }
done

# The PDF renderer takes libjpeg from the prefix above.
for t in "${triplets[@]}"; do
  "$here/tools/build-mupdf.sh" "$t" "${prefix[$t]}" > "$build_root.mupdf-$t" &
done
wait
for t in "${triplets[@]}"; do
  mupdf[$t]=$(tail -n1 "$build_root.mupdf-$t")
  rm -f "$build_root.mupdf-$t"
  [ -f "${mupdf[$t]}/.complete" ] || { echo "the PDF renderer for $t did not build" >&2; exit 1; }
done

# So does the PDF library's structure and encryption code.
for t in "${triplets[@]}"; do
  "$here/tools/build-qpdf.sh" "$t" "${prefix[$t]}" > "$build_root.qpdf-$t" &
done
wait
for t in "${triplets[@]}"; do
  qpdf[$t]=$(tail -n1 "$build_root.qpdf-$t")
  rm -f "$build_root.qpdf-$t"
  [ -f "${qpdf[$t]}/.complete" ] || { echo "the PDF structure library for $t did not build" >&2; exit 1; }
done

for t in "${triplets[@]}"; do
  type=Debug
  [ "$t" = i686-w64-mingw32 ] && type=Release   # the shipped build
  cmake -S "$here" -B "$build_root/$t" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-$t.cmake" \
    -DCMAKE_BUILD_TYPE=$type -DQH_DEPS_PREFIX="${prefix[$t]}" \
    -DQH_MUPDF_PREFIX="${mupdf[$t]}" -DQH_QPDF_PREFIX="${qpdf[$t]}" > /dev/null
  cmake --build "$build_root/$t" -j "${QH_JOBS:-$(nproc)}"
done
