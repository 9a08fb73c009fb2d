# Sourced by the benchmark scripts once their settings are read (here, build, state): what they all
# need around the tools they measure.
#   QH_BENCH_CPUS   taskset core list the measured commands are pinned to (default: not pinned)

cpus=${QH_BENCH_CPUS:-}
pin=()
[ -z "$cpus" ] || pin=(taskset -c "$cpus")

# Installs the Debian packages of what is missing, given as command:package pairs (an absolute
# path in place of the command for a file).
bench_install() {
  local need=() pair what package
  for pair in "$@"; do
    what=${pair%%:*}
    package=${pair#*:}
    case $what in
      /*) [ -e "$what" ] || need+=("$package") ;;
      *) command -v "$what" >/dev/null || need+=("$package") ;;
    esac
  done
  [ ${#need[@]} -gt 0 ] || return 0
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${need[@]}" >/dev/null
}

# Makes the work folder /tmp/qh-NAME.* ($work) and starts the script's own Wine bed ($state), so
# that a test run in the same build tree keeps its wine server; both go when the script ends.
bench_start() {
  work=$(mktemp -d "/tmp/qh-$1.XXXXXX")
  trap '"$here/tools/wine/stop.sh" "$state"; rm -rf "$work"' EXIT
  "$here/tools/wine/start.sh" "$state" >/dev/null
}

# A program of the build run in the bed, pinned like the tools it is compared with.
run() { "${pin[@]}" "$here/tools/wine/run.sh" "$state" "$@"; }
winpath() { echo "Z:${1//\//\\}"; }

# Wall time in seconds of a command, its output thrown away; fails when the command fails.
timed() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>"$work/stderr" || { echo "failed: $* $(head -c 300 "$work/stderr")" >&2; return 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# Keeps the shorter of a tool's times in the caller's array best: keep_best TOOL SECONDS.
keep_best() {
  if [ -z "${best[$1]}" ] || awk -v a="$2" -v b="${best[$1]}" 'BEGIN { exit !(a < b) }'; then
    best[$1]=$2
  fi
}

# The benchmark documents: the generated 36-page document (square pages, a Chinese line, 55 lines
# of text) and libgcrypt's manual (148 text pages from pdfTeX, Debian's libgcrypt20-doc).
manual_gz=/usr/share/doc/libgcrypt20-doc/gcrypt.pdf.gz
doc_path() {
  case $1 in
    generated)
      [ -f "$work/generated.pdf" ] ||
        run "$build/standins/pdf/pdfgen_testprog.exe" "$(winpath "$work/generated.pdf")" 36 >/dev/null
      echo "$work/generated.pdf" ;;
    manual)
      [ -f "$work/manual.pdf" ] || zcat "$manual_gz" > "$work/manual.pdf"
      echo "$work/manual.pdf" ;;
    *) echo "unknown document $1" >&2; exit 1 ;;
  esac
}

# The line that opens every table: the cores the tools had and the load they met.
bench_cores_line() {
  local cores
  cores=$(nproc)
  [ -z "$cpus" ] || cores="$(taskset -c "$cpus" nproc) pinned ($cpus)"
  echo "cores: $cores of $(nproc); load before: $(cut -d' ' -f1-3 /proc/loadavg); best of $1 runs"
}
