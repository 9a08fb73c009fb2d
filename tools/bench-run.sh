#!/usr/bin/env bash
# Benchmark of a whole PDF run as a user makes it: the converter's test build (the real program,
# the x86_64 build under Wine, in a bed of its own) is driven with qhdriver: the generated 36-page
# benchmark document dropped on the list, PNG and the resolution chosen, 开始执行 clicked; the time
# runs from the click to the row's 转换成功. Beside it in the same run, on the same document:
# `pdftoppm -png -r DPI` and `mutool draw -r DPI -o page_%d.png`, one process each. Runs take
# turns and the shortest wall time of each counts; every tool's page files are counted.
# The converter offers 72, 96, 100, 200, 300, 600 and 1000 dpi; 150 is not among them, so the
# default is 200, the nearest above.
#   tools/bench-run.sh        (after tools/build.sh x86_64-w64-mingw32; QH_BUILD_DIR as for the build)
# Settings (environment): QH_BENCH_RUNS repetitions (default 3); QH_BENCH_DPI (default 200, one of
# the converter's); QH_BENCH_PAGES (default 36).
# The converter's time is read by polling the status cell, one qhdriver process a look (about a
# tenth of a second under Wine), so it may be late by that much.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QH_BUILD_DIR:-$here/build}/x86_64-w64-mingw32
state=$build/wine-bench-run
runs=${QH_BENCH_RUNS:-3}
dpi=${QH_BENCH_DPI:-200}
pages=${QH_BENCH_PAGES:-36}
dpis=(72 96 100 200 300 600 1000)
quality=
for i in "${!dpis[@]}"; do [ "${dpis[$i]}" != "$dpi" ] || quality=$i; done
[ -n "$quality" ] || { echo "the converter offers ${dpis[*]} dpi, not $dpi" >&2; exit 2; }

converter=$build/test-program/converter.exe
driver=$build/driver/qhdriver.exe
[ -x "$converter" ] && [ -x "$driver" ] || { echo "build first: tools/build.sh x86_64-w64-mingw32" >&2; exit 1; }
command -v pdftoppm >/dev/null || { echo "needs poppler-utils (pdftoppm)" >&2; exit 1; }
command -v mutool >/dev/null || { echo "needs mupdf-tools (mutool)" >&2; exit 1; }

# The bed's wine server ends every program of the bed, the converter among them.
. "$here/tools/bench-common.sh"
bench_start bench-run
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
drive() { run "$driver" converter.exe "$@"; }
# The driver prints the program's code-page-936 text.
status() { drive cell PdfToImageWindow 超级列表框1 0 7 | tr -d '\r' | iconv -f GBK -t UTF-8; }

mkdir -p "$work/doc"
run "$build/standins/pdf/pdfgen_testprog.exe" "$(winpath "$work/doc/bench.pdf")" "$pages" >/dev/null
pdf=$work/doc/bench.pdf

# Web pages the converter opens go to the bed's recorder, never to a real browser.
run "$build/tests/browser_recorder.exe" --register
export QH_BROWSER_LOG
QH_BROWSER_LOG=$(winpath "$work/browser.log")
(cd "$build/test-program" && run "$converter" >"$work/converter.out" 2>&1) &
# The driver finds the program by its process, which Wine may not have started yet.
shown=0
for _ in $(seq 1 60); do
  if drive wait-form MainWindow 60000 >/dev/null 2>&1; then shown=1; break; fi
  sleep 1
done
[ "$shown" -eq 1 ] || { echo "the converter showed no main window" >&2; exit 1; }

# The page files the converter wrote beside the document.
page_count() { find "$work/doc" -name '*.png' | wc -l; }

converter_run() {
  local start end s
  find "$work/doc" -mindepth 1 -type d -exec rm -rf {} +
  drive click PdfToImageWindow 清空列表 >/dev/null || true
  drive drop PdfToImageWindow 超级列表框1 "$(winpath "$pdf")" >/dev/null
  for _ in $(seq 1 300); do
    [ "$(drive rows PdfToImageWindow 超级列表框1 | tr -d '\r')" = 1 ] && break
    sleep 0.1
  done
  drive select PdfToImageWindow 输出目录 1 >/dev/null         # beside the document
  drive select PdfToImageWindow 转换格式 1 >/dev/null         # PNG
  drive select PdfToImageWindow 图片品质 "$quality" >/dev/null
  start=$(now)
  drive click PdfToImageWindow 开始执行 >/dev/null
  for _ in $(seq 1 6000); do
    s=$(status)
    case $s in 转换成功|转换失败) break ;; esac
  done
  end=$(now)
  [ "$s" = 转换成功 ] || { echo "the converter's row says: $s" >&2; exit 1; }
  [ "$(page_count)" -eq "$pages" ] || { echo "the converter wrote $(page_count) pages of $pages" >&2; exit 1; }
  seconds "$start" "$end"
}

timed_pages() {   # command...: wall time; its page files in $work/out are counted
  local start end
  rm -rf "$work/out"; mkdir -p "$work/out"
  start=$(now)
  "$@" >/dev/null 2>"$work/stderr" || { echo "failed: $* $(head -c 300 "$work/stderr")" >&2; exit 1; }
  end=$(now)
  [ "$(find "$work/out" -name '*.png' | wc -l)" -eq "$pages" ] || { echo "$1 wrote the wrong number of pages" >&2; exit 1; }
  seconds "$start" "$end"
}

best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
best_converter= best_pdftoppm= best_mutool=
for ((r = 1; r <= runs; r++)); do
  # One assignment a measurement: a failed one ends the script.
  t=$(converter_run)
  best_converter=$(best "$best_converter" "$t")
  t=$(timed_pages pdftoppm -png -r "$dpi" "$pdf" "$work/out/page")
  best_pdftoppm=$(best "$best_pdftoppm" "$t")
  t=$(timed_pages mutool draw -q -r "$dpi" -o "$work/out/page_%d.png" "$pdf")
  best_mutool=$(best "$best_mutool" "$t")
done

echo "$pages pages to PNG at $dpi dpi, best of $runs runs, $(nproc) cores"
printf '%-28s %8.3f s\n' "converter (Wine, UI run)" "$best_converter" "pdftoppm -png" "$best_pdftoppm" \
  "mutool draw" "$best_mutool"
awk -v c="$best_converter" -v p="$best_pdftoppm" -v m="$best_mutool" \
  'BEGIN { printf "converter / pdftoppm: %.2f, converter / mutool: %.2f\n", c / p, c / m }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
