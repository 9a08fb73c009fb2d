#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine if needed, builds both architectures and runs every test under
# Wine (the x86_64 build; these kernels cannot run 32-bit code).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_root=${QH_BUILD_DIR:-$here/build}
"$here/tools/build.sh" i686-w64-mingw32 x86_64-w64-mingw32
# A test that fails is run once more before it counts: a few end-to-end tests work real windows
# of other processes under Wine, where a start can now and then fail for reasons of the bed's own
# (a fault of ours fails both times, and both failures are printed).
ctest --test-dir "$build_root/x86_64-w64-mingw32" --output-on-failure --repeat until-pass:2 \
  -j "${QH_JOBS:-$(nproc)}" "$@"
