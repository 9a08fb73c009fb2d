#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine if needed, builds both architectures and runs every test under
# Wine (the x86_64 build; these kernels cannot run 32-bit code).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_root=${QH_BUILD_DIR:-$here/build}
"$here/tools/build.sh" i686-w64-mingw32 x86_64-w64-mingw32
ctest --test-dir "$build_root/x86_64-w64-mingw32" --output-on-failure -j "${QH_JOBS:-$(nproc)}" "$@"
