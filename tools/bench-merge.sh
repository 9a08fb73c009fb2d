#!/usr/bin/env bash
# Benchmark of the long-image merge alone: A4 pages at 200 dpi (1654 x 2339 files, text on white
# like rendered pages, in the format the merge writes, as pdf.exe writes them) stacked into one
# long image by the converter's merge (the x86_64 build, under Wine) and by ImageMagick's
# `convert -append` on the same files, in the same run: 20, 148 and 400 pages in every format. For
# each: the shortest wall time of the repetitions (the two tools taking turns, so that a passing
# load from elsewhere falls on both alike), the merge's own time without Wine's start, and the
# peak memory (the merge process's peak working set as Windows reports it; convert's maximum
# resident set from /usr/bin/time). 20 pages are also compared pixel by pixel (PNG, BMP, TIF).
#   tools/bench-merge.sh        (after tools/build.sh x86_64-w64-mingw32; QH_BUILD_DIR as for the build)
# Settings (environment): QH_BENCH_RUNS repetitions (default 3; 1 above 20 pages);
# QH_BENCH_COUNTS (default "20 148 400"); QH_BENCH_FORMATS (default "png jpg bmp tif");
# QH_BENCH_MAGICK_PAGES, the most pages given to convert (default 148: 400 pages would need a
# 12 GB pixel cache of its own).
# Debian's ImageMagick policy refuses a side over 16384 pixels and sends images over 256 MiB to a
# disk cache: convert runs here with a policy of its own, given through MAGICK_CONFIGURE_PATH,
# that lifts both; /etc is left alone. Formats' own bounds hold for both tools: a JPEG has at
# most 65,500 rows (libjpeg), a BMP at most 4 GB.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QH_BUILD_DIR:-$here/build}/x86_64-w64-mingw32
prog=$build/converter/merge_benchmark_testprog.exe
state=$build/wine-bench-merge
runs=${QH_BENCH_RUNS:-3}
counts=${QH_BENCH_COUNTS:-20 148 400}
formats=${QH_BENCH_FORMATS:-png jpg bmp tif}
magick_pages=${QH_BENCH_MAGICK_PAGES:-148}
width=1654 height=2339 base_pages=20

[ -x "$prog" ] || { echo "build first: tools/build.sh x86_64-w64-mingw32" >&2; exit 1; }
command -v convert >/dev/null || { echo "needs ImageMagick (convert)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 1; }
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc   # fonts-wqy-microhei, which the test bed installs

. "$here/tools/bench-common.sh"
bench_start bench-merge

mkdir -p "$work/base" "$work/policy"
cat > "$work/policy/policy.xml" <<'POLICY'
<?xml version="1.0" encoding="UTF-8"?>
<policymap>
  <policy domain="resource" name="memory" value="4GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="width" value="1MP"/>
  <policy domain="resource" name="height" value="1MP"/>
  <policy domain="resource" name="area" value="4GP"/>
  <policy domain="resource" name="disk" value="32GiB"/>
</policymap>
POLICY
export MAGICK_CONFIGURE_PATH=$work/policy MAGICK_TEMPORARY_PATH=$work
height_limit=$(convert -list resource | awk '$1 == "Height:" { print $2 }')
if [ "$height_limit" != "1MP" ]; then
  # Without the lifted limit only pages up to 16384 pixels in all can be stacked by convert.
  echo "this ImageMagick ignores MAGICK_CONFIGURE_PATH (height limit $height_limit): no convert runs" >&2
  magick_pages=0
fi

# 20 different pages; longer documents repeat them (hard links: the files are read all the same).
# Each format as pdf.exe writes it: BMP at 24 bits, TIFF uncompressed RGB in one strip.
for ((p = 1; p <= base_pages; p++)); do
  lines=()
  for ((l = 0; l < 80; l++)); do
    lines+=(-annotate "+130+$((200 + l * 26))" "Page $p line $l: the quick brown fox jumps over the lazy dog 0123456789")
  done
  png=$(printf '%s/base/a_%04d.png' "$work" "$p")
  convert -size ${width}x${height} xc:white -font "$font" -fill black -pointsize 22 "${lines[@]}" \
    -fill black -draw "rectangle 130,80 $((130 + p * 40)),150" "$png"
  convert "$png" -type TrueColor "BMP3:${png%.png}.bmp"
  convert "$png" -type TrueColor -compress none -define tiff:rows-per-strip=$height "${png%.png}.tif"
  convert "$png" -quality 90 "${png%.png}.jpg"
done

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b < a ? b : a) }'; }
extension() { case $1 in tif) echo tiff ;; *) echo "$1" ;; esac; }

printf '%-5s %5s | %9s %9s %8s | %9s %8s | %7s\n' format pages "merge s" "alone s" "peak MB" "convert s" "peak MB" "ratio"
for count in $counts; do
  repeat=$runs
  [ "$count" -le 20 ] || repeat=1
  for format in $formats; do
    pages=$work/pages-$format-$count
    mkdir -p "$pages"
    for ((p = 1; p <= count; p++)); do
      ln -f "$(printf '%s/base/a_%04d.%s' "$work" $(((p - 1) % base_pages + 1)) "$format")" \
        "$(printf '%s/a_%04d.%s' "$pages" "$p" "$format")"
    done
    ext=$(extension "$format")
    rows=$((count * height))
    use_magick=0
    if [ "$count" -le "$magick_pages" ] && { [ "$format" != jpg ] || [ "$rows" -le 65500 ]; }; then use_magick=1; fi
    best_merge=999999 best_inner=999999 merge_peak=0 best_convert=999999 convert_peak=0 merged=yes convert_failed=
    for ((r = 1; r <= repeat; r++)); do
      rm -f "$work/long.$ext" "$work/im.$ext"
      start=$(date +%s.%N)
      out=$("$here/tools/wine/run.sh" "$state" "$prog" "$format" "$(winpath "$pages")" "$(winpath "$work/long")" 2>/dev/null \
        | tr -d '\r') || merged=no
      end=$(date +%s.%N)
      best_merge=$(least "$best_merge" "$(seconds "$start" "$end")")
      best_inner=$(least "$best_inner" "$(awk -v m="${out%% *}" 'BEGIN { print m / 1000 }')")
      merge_peak=${out##* }
      if [ "$use_magick" = 1 ]; then
        start=$(date +%s.%N)
        if /usr/bin/time -f %M -o "$work/time.txt" convert "$pages"/a_*."$format" -append "$work/im.$ext" \
          2>"$work/convert.err"; then
          end=$(date +%s.%N)
          best_convert=$(least "$best_convert" "$(seconds "$start" "$end")")
          convert_peak=$(awk '{ printf "%.0f", $1 / 1024 }' "$work/time.txt")
        else
          # ImageMagick's BMP writer refuses the 148-page image ("width or height exceeds limit").
          convert_failed=$(grep -v '^Command exited' "$work/convert.err" | head -n1)
          use_magick=0
        fi
      fi
    done
    if [ "$merged" = no ]; then
      printf '%-5s %5s | %9s %9s %8s | %s\n' "$format" "$count" "refused" "$best_inner" "$merge_peak" \
        "(the format's bound: $rows rows)"
      continue
    fi
    if [ "$use_magick" = 1 ]; then
      printf '%-5s %5s | %9.3f %9.3f %8s | %9.3f %8s | %6.2fx\n' "$format" "$count" "$best_merge" "$best_inner" \
        "$merge_peak" "$best_convert" "$convert_peak" "$(awk -v m="$best_merge" -v c="$best_convert" 'BEGIN { print c / m }')"
      if [ "$count" -le 20 ] && [ "$format" != jpg ]; then
        echo "      pixels that differ: $(compare -metric AE "$work/long.$ext" "$work/im.$ext" null: 2>&1 || true);" \
          "sizes: merge $(stat -c %s "$work/long.$ext"), convert $(stat -c %s "$work/im.$ext") bytes"
      fi
    else
      printf '%-5s %5s | %9.3f %9.3f %8s | %9s %8s |\n' "$format" "$count" "$best_merge" "$best_inner" "$merge_peak" "-" "-"
      [ -z "$convert_failed" ] || echo "      convert failed: $convert_failed"
    fi
    rm -rf "$pages" "$work/long.$ext" "$work/im.$ext"
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
