#!/usr/bin/env bash
# Benchmark of the converter's start with no service reachable: the time from the process start
# to a visible main window, under Wine, beside a program that only shows a window (the floor).
# Runs take turns; prints the medians and their ratio for the shipped converter.exe (its service
# name does not resolve) and for the test build (a loopback port that refuses).
#   tools/bench-startup.sh [runs]      (after tools/build.sh; QH_BUILD_DIR as for the build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QH_BUILD_DIR:-$here/build}/x86_64-w64-mingw32
runs=${1:-9}
# A bed of its own, so that a test run in the same build tree is left alone.
state=$build/wine-bench
. "$here/tools/bench-common.sh"
bench_start bench-startup

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The product page the converter opens goes to the test bed's recorder, never to a real browser.
run "$build/tests/browser_recorder.exe" --register
timer="$build/converter/startup_timer_testprog.exe"
floor=$(winpath "$build/converter/bare_window_testprog.exe")
shipped=$(winpath "$build/program/converter.exe")
loopback=$(winpath "$build/test-program/converter.exe")

: > "$state/floor.ms"; : > "$state/shipped.ms"; : > "$state/loopback.ms"
for _ in $(seq 1 "$runs"); do
  run "$timer" "$floor" 1 >> "$state/floor.ms"
  run "$timer" "$shipped" 1 MainWindow >> "$state/shipped.ms"
  run "$timer" "$loopback" 1 MainWindow >> "$state/loopback.ms"
done
if grep -qx -- -1 "$state"/*.ms; then echo "a program showed no window within a minute" >&2; exit 1; fi

f=$(median < "$state/floor.ms"); s=$(median < "$state/shipped.ms"); l=$(median < "$state/loopback.ms")
echo "start to a visible window, median of $runs runs under Wine, $(nproc) cores:"
echo "  bare window (floor):                              ${f} ms"
echo "  converter.exe, service name that does not resolve: ${s} ms  (ratio $(awk -v a="$s" -v b="$f" 'BEGIN { printf "%.2f", a / b }'))"
echo "  test build, loopback port that refuses:            ${l} ms  (ratio $(awk -v a="$l" -v b="$f" 'BEGIN { printf "%.2f", a / b }'))"
