#!/usr/bin/env bash
# Benchmark of the image-only PDF's packing beside Debian's img2pdf, measured in the same run. The
# pages are rendered once by pdf.exe to PNG, as the PDF run renders them, and then packed into one
# PDF by:
#   - ours: image_only_pdf_benchmark_testprog.exe pack (the x86_64 build, under Wine), the run's
#     own routine;
#   - the Wine floor: the same program only reading the page files and writing their bytes into
#     one file (what no packing can go below under Wine);
#   - img2pdf on the same PNG files (it too stores PNG pages losslessly, pages sized by their
#     resolution).
# Documents: the generated 36-page benchmark document and libgcrypt's manual (tools/bench-common.sh).
# Every measurement is repeated and the shortest wall time counts, the
# tools taking turns so that a passing load falls on all of them alike.
#   tools/bench-image-only-pdf.sh   (after tools/build.sh x86_64-w64-mingw32; QH_BUILD_DIR as for the build)
# Settings (environment):
#   QH_BENCH_CPUS   taskset core list every tool is pinned to (default: not pinned)
#   QH_BENCH_RUNS   repetitions of each measurement (default 3)
#   QH_BENCH_DPIS   default "200 600"
#   QH_BENCH_DOCS   default "generated manual"
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QH_BUILD_DIR:-$here/build}/x86_64-w64-mingw32
bin=$build/standins/pdf
prog=$build/converter/image_only_pdf_benchmark_testprog.exe
state=$build/wine-bench-image-only
runs=${QH_BENCH_RUNS:-3}
dpis=${QH_BENCH_DPIS:-200 600}
docs=${QH_BENCH_DOCS:-generated manual}
. "$here/tools/bench-common.sh"

[ -x "$prog" ] && [ -x "$bin/pdf.exe" ] || { echo "build first: tools/build.sh x86_64-w64-mingw32" >&2; exit 1; }
bench_install img2pdf:img2pdf pdfinfo:poppler-utils taskset:util-linux "$manual_gz:libgcrypt20-doc"
bench_start bench-image-only
code=$(sed -n 's/^#define QH_RASTERISER_ACCESS_CODE "\(.*\)"/\1/p' "$build/generated/build_settings.h")

ours() { run "$prog" pack "$(winpath "$work/pages")" "$(winpath "$work/out/ours")" "$1"; }
floor() { run "$prog" copy "$(winpath "$work/pages")" "$(winpath "$work/out/copy.bin")"; }
img2pdf_pages() { "${pin[@]}" img2pdf "$work"/pages/*.png -o "$work/out/img2pdf.pdf"; }

bench_cores_line "$runs"
printf '%-10s %4s %6s %9s %8s %10s %9s %13s %13s %8s\n' \
  document dpi pages ours_s floor_s img2pdf_s ours/i2p ours_bytes img2pdf_bytes size%
declare -A best
for doc in $docs; do
  path=$(doc_path "$doc")
  pages=$(pdfinfo "$path" | sed -n 's/^Pages: *//p')
  for dpi in $dpis; do
    rm -rf "$work/pages"; mkdir -p "$work/pages"
    out=$(run "$bin/pdf.exe" "$code" "$(winpath "$path")" "$(winpath "$work/pages/page")" png "$dpi" 1 "$pages")
    [ "$out" = success ] || { echo "pdf.exe: $out" >&2; exit 1; }
    for tool in ours floor img2pdf_pages; do best[$tool]=; done
    for ((i = 0; i < runs; i++)); do
      for tool in ours floor img2pdf_pages; do
        rm -rf "$work/out"; mkdir -p "$work/out"
        t=$(timed "$tool" "$dpi")
        keep_best "$tool" "$t"
        case $tool in
          ours) ours_bytes=$(stat -c %s "$work/out/ours.pdf")
                [ "$(pdfinfo "$work/out/ours.pdf" | sed -n 's/^Pages: *//p')" = "$pages" ] \
                  || { echo "ours: not $pages pages" >&2; exit 1; } ;;
          img2pdf_pages) img2pdf_bytes=$(stat -c %s "$work/out/img2pdf.pdf") ;;
        esac
      done
    done
    printf '%-10s %4s %6s %9s %8s %10s %9s %13s %13s %8s\n' "$doc" "$dpi" "$pages" \
      "${best[ours]}" "${best[floor]}" "${best[img2pdf_pages]}" \
      "$(awk -v a="${best[ours]}" -v b="${best[img2pdf_pages]}" 'BEGIN { printf "%.2f", a / b }')" \
      "$ours_bytes" "$img2pdf_bytes" \
      "$(awk -v a="$ours_bytes" -v b="$img2pdf_bytes" 'BEGIN { printf "%+.2f", 100 * (a - b) / b }')"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
