#!/usr/bin/env bash
# Benchmark of unpacking many tiny entries: a ZIP of QH_BENCH_ENTRIES small deflated files spread
# over QH_BENCH_FOLDERS folders as a product package is, and one of QH_BENCH_FLAT_ENTRIES files all
# in one folder, unpacked in the same run by "7-zip32.dll" (as the update road calls it), by the
# installer's reader (the x86_64 build, under Wine), natively by `unzip -q`, and by a Wine program
# that only makes the same folders and writes the same files with CreateFileW/WriteFile/CloseHandle: the
# least any Windows program pays under this Wine for these files. Each is repeated and the shortest
# time counts, the four taking turns so that a passing load from elsewhere falls on all alike. The
# Wine times are of the unpacking alone, without Wine's start.
#   tools/bench-unpack.sh        (after tools/build.sh x86_64-w64-mingw32; QH_BUILD_DIR as for the build)
# QH_BENCH_BASELINE, the x86_64 build tree of another commit, times its two readers alongside.
# Settings (environment): QH_BENCH_RUNS repetitions (default 1), QH_BENCH_ENTRIES (default 100000),
# QH_BENCH_FOLDERS (default 300), QH_BENCH_FLAT_ENTRIES (default 5000: Wine looks for each new name
# through the whole folder, so in one folder even the bare writer's time grows with the square of
# the count; 100000 there would take the bare writer most of an hour).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QH_BUILD_DIR:-$here/build}/x86_64-w64-mingw32
prog=$build/setup/unpack_benchmark_testprog.exe
state=$build/wine-bench-unpack
runs=${QH_BENCH_RUNS:-1}
entries=${QH_BENCH_ENTRIES:-100000}
folders=${QH_BENCH_FOLDERS:-300}
flat=${QH_BENCH_FLAT_ENTRIES:-5000}

baseline=${QH_BENCH_BASELINE:+$QH_BENCH_BASELINE/setup/unpack_benchmark_testprog.exe}
[ -x "$prog" ] || { echo "build first: tools/build.sh x86_64-w64-mingw32" >&2; exit 1; }
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "no benchmark program in $QH_BENCH_BASELINE" >&2; exit 1; }
command -v unzip >/dev/null || { echo "needs unzip" >&2; exit 1; }

. "$here/tools/bench-common.sh"
bench_start bench-unpack

# Names as a product package has them ("{app}/..."), so that the installer takes every entry.
python3 - "$work" "$entries" "$folders" "$flat" <<'EOF'
import sys, zipfile
work, entries, folders, flat = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
def write(path, name_of, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for i in range(entries):
            entry = zipfile.ZipInfo(name_of(i), date_time=(2026, 1, 1, 0, 0, 0))
            entry.create_system = 0
            entry.external_attr = 0x20
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, "entry %d\r\n" % i)
# Files grouped by folder, in the order a packer walking the folders writes them.
write(work + "/spread.zip", lambda i: "{app}/d%03d/f%06d.txt" % (i * folders // entries, i), entries)
write(work + "/flat.zip", lambda i: "{app}/f%06d.txt" % i, flat)
EOF

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b < a ? b : a) }'; }
# Runs one Wine way of a benchmark program on an archive of count files into a fresh folder;
# prints its seconds.
wine_way() {
  local program=$1 way=$2 archive=$3 count=$4 out=$work/out
  rm -rf "$out" "$work/copy.zip"
  cp "$archive" "$work/copy.zip"
  local ms
  ms=$("$here/tools/wine/run.sh" "$state" "$program" "$way" "$(winpath "$work/copy.zip")" "$(winpath "$out")" | tr -d '\r')
  [ "$(find "$out" -type f | wc -l)" -eq "$count" ] || { echo "$way: not every file was written" >&2; exit 1; }
  awk -v m="$ms" 'BEGIN { printf "%.3f", m / 1000 }'
}

for case in spread flat; do
  count=$([ "$case" = spread ] && echo "$entries" || echo "$flat")
  declare -A best=([archiver]=999999 [installer]=999999 [floor]=999999 [unzip]=999999 [old-archiver]=999999
                   [old-installer]=999999)
  for ((r = 1; r <= runs; r++)); do
    for way in floor archiver installer; do
      t=$(wine_way "$prog" "$way" "$work/$case.zip" "$count")
      best[$way]=$(least "${best[$way]}" "$t")
    done
    if [ -n "$baseline" ]; then
      for way in archiver installer; do
        t=$(wine_way "$baseline" "$way" "$work/$case.zip" "$count")
        best[old-$way]=$(least "${best[old-$way]}" "$t")
      done
    fi
    rm -rf "$work/out"
    start=$(date +%s.%N)
    unzip -q "$work/$case.zip" -d "$work/out"
    end=$(date +%s.%N)
    best[unzip]=$(least "${best[unzip]}" "$(seconds "$start" "$end")")
  done
  rm -rf "$work/out"
  echo "$count entries, $([ "$case" = spread ] && echo "$folders folders" || echo "one folder"):"
  printf '  %-36s %9.3f s\n' "unzip -q (native)" "${best[unzip]}"
  printf '  %-36s %9.3f s\n' "Wine floor (CreateFileW/WriteFile)" "${best[floor]}"
  ways=(archiver installer)
  [ -z "$baseline" ] || ways+=(old-archiver old-installer)
  for way in "${ways[@]}"; do
    case $way in
      archiver) name="7-zip32.dll (Wine)" ;;
      installer) name="installer's reader (Wine)" ;;
      old-archiver) name="7-zip32.dll, baseline (Wine)" ;;
      old-installer) name="installer's reader, baseline (Wine)" ;;
    esac
    awk -v n="$name" -v t="${best[$way]}" -v f="${best[floor]}" -v u="${best[unzip]}" \
      'BEGIN { printf "  %-36s %9.3f s  = %.2fx the Wine floor, %.1fx unzip\n", n, t, t / f, t / u }'
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
