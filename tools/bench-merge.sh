#!/usr/bin/env bash
# Benchmark of the long-image merge alone: A4 pages at 150 dpi (1240 x 1754 PNG files, text on
# white like rendered pages) stacked into one PNG by the converter's merge (the x86_64 build,
# under Wine) and by ImageMagick's `convert -append` on the same files, in the same run. Each is
# repeated and the shortest wall time counts, the two taking turns so that a passing load from
# elsewhere falls on both alike. The merge's own time (without Wine's start) is shown too.
#   tools/bench-merge.sh        (after tools/build.sh x86_64-w64-mingw32; QH_BUILD_DIR as for the build)
# Settings (environment): QH_BENCH_RUNS repetitions (default 3); QH_BENCH_PAGES (default 20).
# Debian's ImageMagick policy refuses a side over 16384 pixels (10 such pages exceed it) and sends
# images over 256 MiB to a disk cache: convert runs here with a policy of its own, given through
# MAGICK_CONFIGURE_PATH, that lifts both; /etc is left alone.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QH_BUILD_DIR:-$here/build}/x86_64-w64-mingw32
prog=$build/converter/merge_benchmark_testprog.exe
state=$build/wine-bench-merge
runs=${QH_BENCH_RUNS:-3}
pages=${QH_BENCH_PAGES:-20}

[ -x "$prog" ] || { echo "build first: tools/build.sh x86_64-w64-mingw32" >&2; exit 1; }
command -v convert >/dev/null || { echo "needs ImageMagick (convert)" >&2; exit 1; }
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc   # fonts-wqy-microhei, which the test bed installs

work=$(mktemp -d /tmp/qh-bench-merge.XXXXXX)
trap '"$here/tools/wine/stop.sh" "$state"; rm -rf "$work"' EXIT
"$here/tools/wine/start.sh" "$state" >/dev/null
winpath() { echo "Z:${1//\//\\}"; }

mkdir -p "$work/pages" "$work/policy"
cat > "$work/policy/policy.xml" <<'POLICY'
<?xml version="1.0" encoding="UTF-8"?>
<policymap>
  <policy domain="resource" name="memory" value="4GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="width" value="256KP"/>
  <policy domain="resource" name="height" value="256KP"/>
  <policy domain="resource" name="area" value="2GP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
</policymap>
POLICY
export MAGICK_CONFIGURE_PATH=$work/policy
height_limit=$(convert -list resource | awk '$1 == "Height:" { print $2 }')
if [ "$height_limit" != "256KP" ]; then
  # Without the lifted limit only pages up to 16384 pixels in all can be stacked by convert.
  echo "this ImageMagick ignores MAGICK_CONFIGURE_PATH (height limit $height_limit): 9 pages only" >&2
  pages=$((pages < 9 ? pages : 9))
fi
for ((p = 1; p <= pages; p++)); do
  lines=()
  for ((l = 0; l < 60; l++)); do
    lines+=(-annotate "+100+$((150 + l * 25))" "Page $p line $l: the quick brown fox jumps over the lazy dog 0123456789")
  done
  convert -size 1240x1754 xc:white -font "$font" -fill black -pointsize 18 "${lines[@]}" \
    -fill black -draw "rectangle 100,60 $((100 + p * 20)),110" "$(printf '%s/pages/a_%04d.png' "$work" "$p")"
done

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
best_merge=999999 best_inner=999999 best_convert=999999
for ((r = 1; r <= runs; r++)); do
  rm -f "$work/long.png" "$work/im.png"
  start=$(date +%s.%N)
  inner=$("$here/tools/wine/run.sh" "$state" "$prog" png "$(winpath "$work/pages")" "$(winpath "$work/long")" | tr -d '\r')
  end=$(date +%s.%N)
  t=$(seconds "$start" "$end")
  best_merge=$(awk -v a="$best_merge" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
  best_inner=$(awk -v a="$best_inner" -v b="$inner" 'BEGIN { print (b < a ? b : a) }')
  start=$(date +%s.%N)
  convert "$work"/pages/a_*.png -append "$work/im.png"
  end=$(date +%s.%N)
  t=$(seconds "$start" "$end")
  best_convert=$(awk -v a="$best_convert" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
done

echo "pages: $pages of 1240 x 1754"
echo "results: merge $(identify -format '%wx%h' "$work/long.png") $(stat -c %s "$work/long.png") bytes," \
  "convert -append $(identify -format '%wx%h' "$work/im.png") $(stat -c %s "$work/im.png") bytes"
echo "pixels that differ between the two: $(compare -metric AE "$work/long.png" "$work/im.png" null: 2>&1 || true)"
printf '%-34s %8.3f s (merge alone %.3f s)\n' "converter merge (Wine)" "$best_merge" "$(awk -v m="$best_inner" 'BEGIN { print m / 1000 }')"
printf '%-34s %8.3f s\n' "convert -append" "$best_convert"
awk -v m="$best_merge" -v i="$best_inner" -v c="$best_convert" \
  'BEGIN { printf "convert / merge: %.2fx (wall), %.2fx (merge alone)\n", c / m, c / (i / 1000) }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
