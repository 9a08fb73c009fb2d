#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine if needed, builds the programs and starts the converter under
# Wine: on $DISPLAY when one is set, otherwise on a private virtual display. The x86_64 build is
# the one that runs here (these kernels cannot run 32-bit code).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_root=${QH_BUILD_DIR:-$here/build}
triplet=x86_64-w64-mingw32
out=$build_root/$triplet

"$here/tools/build.sh" "$triplet"

programs() { find "$out" \( -path "$out/wine*" -o -path '*/CMakeFiles' \) -prune -o -name "$1" -print; }
# The program folder as users get it (test-program/ holds the tests' build of the converter).
converter=$out/program/converter.exe
if [ ! -f "$converter" ]; then
  echo
  echo "The converter is not built yet. These programs stand:"
  programs '*.exe' | grep -v '_tests\.exe$' | sed "s|^$out/|  |" | sort || echo "  (none yet)"
  echo "(test programs: tools/test.sh runs them)"
  exit 0
fi

state=$out/wine-run
"$here/tools/wine/start.sh" "$state" --use-display
trap '"$here/tools/wine/stop.sh" "$state"' EXIT
. "$here/tools/wine/env.sh"
qh_wine_env "$state"
echo "converter running on display $DISPLAY"
# A Wine virtual desktop draws borderless frames fully, as on Windows.
cd "$(dirname "$converter")"
"$QH_WINE" explorer /desktop=QingHe,1280x800 "$(basename "$converter")"
