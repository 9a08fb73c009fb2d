#!/usr/bin/env bash
# Benchmark of the rasteriser in every format it writes. pdf.exe (the x86_64 build, under Wine)
# renders whole documents beside Debian's native tools, measured in the same run:
#   - pdftoppm as 4 processes, each over a quarter of the pages (PPM where pdf.exe writes BMP);
#   - mutool draw as one process (PNG for PNG; RGB PNM for the other formats, which mutool 1.21
#     does not write: it then only renders and stores, the strictest comparison. Untold, its PNM
#     is grey: a third of the pixels the others render and write.)
# Beside them, the Wine floor: pdf.exe started with a wrong access code, so that it ends at once.
# That is the cost of starting a process under Wine, which the native tools do not pay; the ratios
# are of the whole times all the same.
# Documents: the generated 36-page benchmark document and libgcrypt's manual (tools/bench-common.sh).
# Every run of every tool is repeated and the shortest wall time counts, the tools taking turns so
# that a passing load from elsewhere falls on all of them alike.
#   tools/bench-pdf.sh            (after tools/build.sh x86_64-w64-mingw32; QH_BUILD_DIR as for the build)
# Settings (environment):
#   QH_BENCH_CPUS     taskset core list every tool is pinned to, e.g. 0-3 (default: not pinned)
#   QH_BENCH_RUNS     repetitions of each measurement (default 3)
#   QH_BENCH_FORMATS  default "jpg png bmp tif"
#   QH_BENCH_DPIS     default "150 300"
#   QH_BENCH_DOCS     default "generated manual"
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QH_BUILD_DIR:-$here/build}/x86_64-w64-mingw32
bin=$build/standins/pdf
state=$build/wine-bench
runs=${QH_BENCH_RUNS:-3}
formats=${QH_BENCH_FORMATS:-jpg png bmp tif}
dpis=${QH_BENCH_DPIS:-150 300}
docs=${QH_BENCH_DOCS:-generated manual}
. "$here/tools/bench-common.sh"

[ -x "$bin/pdf.exe" ] || { echo "build first: tools/build.sh x86_64-w64-mingw32" >&2; exit 1; }
bench_install mutool:mupdf-tools pdftoppm:poppler-utils taskset:util-linux "$manual_gz:libgcrypt20-doc"
bench_start bench
code=$(sed -n 's/^#define QH_RASTERISER_ACCESS_CODE "\(.*\)"/\1/p' "$build/generated/build_settings.h")

pdf_exe() {   # doc format dpi pages outdir
  local out
  out=$(run "$bin/pdf.exe" "$code" "$(winpath "$1")" "$(winpath "$5/page")" "$2" "$3" 1 "$4")
  [ "$out" = success ] || { echo "pdf.exe: $out" >&2; return 1; }
}

pdftoppm4() {   # doc format dpi pages outdir
  local opts=() part first last pids=() status=0 pid
  case $2 in
    jpg) opts=(-jpeg -jpegopt quality=90) ;;
    png) opts=(-png) ;;
    tif) opts=(-tiff) ;;
    bmp) opts=() ;;   # PPM
  esac
  for part in 0 1 2 3; do
    first=$(( $4 * part / 4 + 1 ))
    last=$(( $4 * (part + 1) / 4 ))
    [ "$first" -le "$last" ] || continue
    "${pin[@]}" pdftoppm "${opts[@]}" -r "$3" -f "$first" -l "$last" "$1" "$5/page" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  return $status
}

# pdf.exe refusing its access code: the process start and end under Wine, no work.
wine_floor() {   # doc format dpi pages outdir
  local out
  out=$(run "$bin/pdf.exe" "x$code" "$(winpath "$1")" "$(winpath "$5/page")" "$2" "$3" 1 "$4")
  [ "$out" != success ] || { echo "pdf.exe accepted a wrong access code" >&2; return 1; }
}

mutool1() {   # doc format dpi pages outdir
  local ext=pnm colour=(-c rgb)
  [ "$2" = png ] && ext=png colour=()
  "${pin[@]}" mutool draw -q "${colour[@]}" -r "$3" -o "$5/page_%d.$ext" "$1"
}

# The shortest of $runs wall times for each tool, tools taking turns; checks the file counts.
declare -A best
measure() {   # doc format dpi pages
  local tool i t files expected
  for tool in pdf_exe wine_floor pdftoppm4 mutool1; do best[$tool]=; done
  for ((i = 0; i < runs; i++)); do
    for tool in pdf_exe wine_floor pdftoppm4 mutool1; do
      rm -rf "$work/out"; mkdir -p "$work/out"
      t=$(timed "$tool" "$1" "$2" "$3" "$4" "$work/out")
      files=$(find "$work/out" -type f | wc -l)
      expected=$4
      [ "$tool" != wine_floor ] || expected=0
      [ "$files" -eq "$expected" ] || { echo "$tool wrote $files files for $4 pages" >&2; exit 1; }
      keep_best "$tool" "$t"
    done
  done
  rm -rf "$work/out"
}

bench_cores_line "$runs"
printf '%-10s %-4s %4s %6s %9s %10s %10s %9s %10s %10s\n' \
  document fmt dpi pages pdf.exe wine-floor pdftoppm4 mutool pdf/ppm4 pdf/mutool
for doc in $docs; do
  path=$(doc_path "$doc")
  pages=$(pdfinfo "$path" | sed -n 's/^Pages: *//p')
  for dpi in $dpis; do
    for format in $formats; do
      measure "$path" "$format" "$dpi" "$pages"
      printf '%-10s %-4s %4s %6s %9s %10s %10s %9s %10s %10s\n' "$doc" "$format" "$dpi" "$pages" \
        "${best[pdf_exe]}" "${best[wine_floor]}" "${best[pdftoppm4]}" "${best[mutool1]}" \
        "$(awk -v a="${best[pdf_exe]}" -v b="${best[pdftoppm4]}" 'BEGIN { printf "%.2f", a / b }')" \
        "$(awk -v a="${best[pdf_exe]}" -v b="${best[mutool1]}" 'BEGIN { printf "%.2f", a / b }')"
    done
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
