#!/usr/bin/env bash
# Benchmark of the rasteriser: a 36-page document to PNG at 150 dpi, pdf.exe (the x86_64 build,
# under Wine) beside Debian's native mutool on the same machine. Prints both times and their ratio.
#   tools/bench-pdf.sh [pages]        (after tools/build.sh; QH_BUILD_DIR as for the build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QH_BUILD_DIR:-$here/build}/x86_64-w64-mingw32
pages=${1:-36}
state=$build/wine
bin=$build/standins/pdf

command -v mutool >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq mupdf-tools >/dev/null
work=$(mktemp -d /tmp/qh-bench.XXXXXX)
trap '"$here/tools/wine/stop.sh" "$state"; rm -rf "$work"' EXIT
"$here/tools/wine/start.sh" "$state" >/dev/null

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
run() { "$here/tools/wine/run.sh" "$state" "$@"; }
winpath() { echo "Z:${1//\//\\}"; }

run "$bin/pdfgen_testprog.exe" "$(winpath "$work/doc.pdf")" "$pages"
mkdir -p "$work/wine" "$work/native"
code=$(sed -n 's/^#define QH_RASTERISER_ACCESS_CODE "\(.*\)"/\1/p' "$build/generated/build_settings.h")

start=$(now)
out=$(run "$bin/pdf.exe" "$code" "$(winpath "$work/doc.pdf")" "$(winpath "$work/wine/doc")" png 150 1 "$pages")
wine_time=$(since "$start")
[ "$out" = success ] || { echo "pdf.exe failed: $out" >&2; exit 1; }

start=$(now)
mutool draw -q -r 150 -o "$work/native/doc_%d.png" "$work/doc.pdf"
native_time=$(since "$start")

echo "pages: $pages at 150 dpi to PNG, $(nproc) cores"
echo "pdf.exe under Wine: ${wine_time} s ($(ls "$work/wine" | wc -l) files)"
echo "native mutool draw: ${native_time} s ($(ls "$work/native" | wc -l) files)"
echo "ratio mutool/pdf.exe: $(awk -v n="$native_time" -v w="$wine_time" 'BEGIN { printf "%.2f", n / w }')"
