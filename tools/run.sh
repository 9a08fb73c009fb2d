#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine if needed, builds the program folder (converter.exe and the
# pieces beside it, no test program) and starts the converter under Wine: on $DISPLAY when one is
# set, otherwise on a private virtual display (Xvfb) of its own. The x86_64 build is the one that
# runs here (these kernels cannot run 32-bit code). Ctrl+C ends the converter and the display.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_root=${QH_BUILD_DIR:-$here/build}
triplet=x86_64-w64-mingw32
out=$build_root/$triplet

# converter_exe builds build/<triplet>/program/: converter.exe beside pdf.exe, PDFCore.dll and
# update.exe.
QH_TARGETS=converter_exe "$here/tools/build.sh" "$triplet"
converter=$out/program/converter.exe

state=$out/wine-run
"$here/tools/wine/start.sh" "$state" --use-display >/dev/null
trap '"$here/tools/wine/stop.sh" "$state"' EXIT
. "$here/tools/wine/env.sh"
qh_wine_env "$state"
if [ -s "$state/xvfb.pid" ]; then
  echo "The converter is running on a private virtual display, $DISPLAY (no screen shows it)."
  echo "To see it, take a picture of that display from another terminal:"
  echo "  import -window root -display $DISPLAY converter.png"
else
  echo "The converter is running on your display, $DISPLAY."
fi
echo "To end it, press Ctrl+C here (or close its window); the display and Wine end with it."
# A Wine virtual desktop draws borderless frames fully, as on Windows.
cd "$(dirname "$converter")"
"$QH_WINE" explorer /desktop=QingHe,1280x800 "$(basename "$converter")"
