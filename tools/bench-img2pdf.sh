#!/usr/bin/env bash
# Benchmark of the images-to-PDF run beside Debian's img2pdf, measured in the same run, on 200 JPEG
# photos of 1 to 3 MB (20 noisy plasma pictures made with ImageMagick, each used ten times under
# its own name): all into one PDF, and one PDF per image (img2pdf once per image, as a user runs
# it for separate files). Both embed the JPEG data unchanged, pages of the images' own size.
# Ours is image_to_pdf_benchmark_testprog.exe (the x86_64 build, under Wine), the window's run
# without the window. Beside them, the Wine floor of the one-PDF mode: a program that only reads the
# same JPEG files and writes their bytes into one file under Wine (image_only_pdf_benchmark_testprog
# copy). Every measurement is repeated and the shortest
# wall time counts, the tools taking turns so that a passing load falls on both alike.
#   tools/bench-img2pdf.sh      (after tools/build.sh x86_64-w64-mingw32; QH_BUILD_DIR as for the build)
# Settings (environment): QH_BENCH_RUNS repetitions (default 3); QH_BENCH_CPUS taskset core list.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QH_BUILD_DIR:-$here/build}/x86_64-w64-mingw32
prog=$build/converter/image_to_pdf_benchmark_testprog.exe
copy_prog=$build/converter/image_only_pdf_benchmark_testprog.exe
state=$build/wine-bench-img2pdf
runs=${QH_BENCH_RUNS:-3}
. "$here/tools/bench-common.sh"

[ -x "$prog" ] && [ -x "$copy_prog" ] || { echo "build first: tools/build.sh x86_64-w64-mingw32" >&2; exit 1; }
bench_install img2pdf:img2pdf convert:imagemagick taskset:util-linux
bench_cores_line "$runs"
bench_start bench-img2pdf

# The photos: 20 pictures from 1600x1200 to 2600x1950, noisy enough to weigh 1 to 3 MB.
mkdir -p "$work/photos"
seq 0 19 | xargs -P 4 -I{} sh -c '
  w=$((1600 + {} * 50)); h=$((w * 3 / 4))
  convert -seed {} -size ${w}x${h} plasma:fractal -attenuate 0.5 +noise Gaussian -quality 90 "$0/base{}.jpg"' "$work"
for i in $(seq 0 199); do cp "$work/base$((i % 20)).jpg" "$work/photos/photo$(printf %03d "$i").jpg"; done
photos=("$work"/photos/*.jpg)
for p in "${photos[@]}"; do winpath "$p"; done > "$work/list.txt"
input_mb=$(du -cm "${photos[@]}" | tail -n1 | cut -f1)

ours_one() { run "$prog" one "$(winpath "$work/list.txt")" "$(winpath "$1")\\"; }
ours_each() { run "$prog" each "$(winpath "$work/list.txt")" "$(winpath "$1")\\"; }
floor_one() { run "$copy_prog" copy "$(winpath "$work/photos")" "$(winpath "$1/all.pdf")"; }
img2pdf_one() { "${pin[@]}" img2pdf "${photos[@]}" -o "$1/all.pdf"; }
img2pdf_each() {
  local p
  for p in "${photos[@]}"; do "${pin[@]}" img2pdf "$p" -o "$1/$(basename "$p" .jpg).pdf"; done
}

declare -A best size
for tool in ours_one floor_one img2pdf_one ours_each img2pdf_each; do best[$tool]=; done
for ((i = 0; i < runs; i++)); do
  for tool in ours_one floor_one img2pdf_one ours_each img2pdf_each; do
    rm -rf "$work/out"; mkdir -p "$work/out"
    t=$(timed "$tool" "$work/out")
    files=$(find "$work/out" -name '*.pdf' | wc -l)
    case $tool in *_one) want=1 ;; *) want=200 ;; esac
    [ "$files" -eq "$want" ] || { echo "$tool wrote $files PDFs, not $want" >&2; exit 1; }
    size[$tool]=$(du -cb "$work"/out/*.pdf | tail -n1 | cut -f1)
    keep_best "$tool" "$t"
  done
done

echo "input: 200 JPEG files, $input_mb MB"
printf '%-6s %10s %10s %10s %8s %14s %14s %9s\n' mode ours_s floor_s img2pdf_s time% ours_bytes img2pdf_bytes size%
for mode in one each; do
  o=ours_$mode; m=img2pdf_$mode
  printf '%-6s %10s %10s %10s %8s %14s %14s %9s\n' "$mode" "${best[$o]}" "${best[floor_$mode]:--}" "${best[$m]}" \
    "$(awk -v a="${best[$o]}" -v b="${best[$m]}" 'BEGIN { printf "%.1f", 100 * a / b }')" \
    "${size[$o]}" "${size[$m]}" \
    "$(awk -v a="${size[$o]}" -v b="${size[$m]}" 'BEGIN { printf "%.2f", 100 * (a - b) / b }')"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
