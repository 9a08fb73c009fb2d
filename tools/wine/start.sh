#!/usr/bin/env bash
# Sets up the Wine bed in $1 and starts its display and wine server, which stay up until stop.sh.
#   start.sh STATE [--use-display] [--hold-desktop PROGRAM]
#     --use-display: the caller's $DISPLAY instead of a new Xvfb (and no bed pointer: tools/wine/pointer.py)
#     --hold-desktop: PROGRAM (tests/desktop_holder.cpp) opens the desktop and keeps it open until
#       stop.sh, so that no test process starts the desktop process with its own output
set -eu
state=$1
shift
use_display=0
holder=
while [ $# -gt 0 ]; do
  case "$1" in
    --use-display) use_display=1 ;;
    --hold-desktop) holder=$2; shift ;;
    *) echo "start.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
here=$(dirname "$0")

# Waits until FILE is there (with content, where the test is -s) while process PID lives, for at
# most SECONDS: a machine busy with other work starts these slowly, while one that died is known
# at once.
#   wait_for -s|-e FILE PID SECONDS
wait_for() {
  local end=$((SECONDS + $4))
  while ! test "$1" "$2"; do
    kill -0 "$3" 2>/dev/null || test "$1" "$2" || return 1
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}
mkdir -p "$state/home" "$state/locale"
state=$(cd "$state" && pwd)
. "$here/env.sh"

if [ ! -d "$state/locale/zh_CN.UTF-8" ]; then
  # Without a generated locale the code page is 936 but non-ASCII file names fail with error 2.
  localedef -i zh_CN -f UTF-8 "$state/locale/zh_CN.UTF-8" 2>/dev/null || [ -d "$state/locale/zh_CN.UTF-8" ]
fi

"$here/stop.sh" "$state" >/dev/null 2>&1 || true

rm -f "$state/display"
if [ "$use_display" -eq 1 ] && [ -n "${DISPLAY:-}" ]; then
  # Show the programs on the caller's own display; nothing to start or stop for it.
  echo "$DISPLAY" > "$state/display"
else
  # -displayfd lets Xvfb choose a free display and tell us its number.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 3>"$state/display" &
  echo $! > "$state/xvfb.pid"
  wait_for -s "$state/display" "$(cat "$state/xvfb.pid")" 60 || { echo "Xvfb did not start" >&2; exit 1; }
fi

qh_wine_env "$state"
fresh=0
[ -d "$WINEPREFIX/drive_c" ] || fresh=1
mkdir -p "$WINEPREFIX"
# A persistent server keeps every test process start cheap; stdio on /dev/null so CTest does not
# wait on an inherited pipe.
"$QH_WINESERVER" -p </dev/null >/dev/null 2>&1
"$QH_WINE" wineboot -u </dev/null >/dev/null 2>&1
# Xvfb runs no window manager, so Wine waits 2 s for each top-level window it hides or destroys;
# inside a virtual desktop of the screen's size it does not.
"$QH_WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
"$QH_WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f </dev/null >/dev/null 2>&1
if [ "$fresh" -eq 1 ]; then
  # Desktop, Documents and the rest are links into $HOME in a new prefix: make them real folders.
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then
      rm -f "$link"
      mkdir -p "$link"
    fi
  done
  # The new prefix's first boot started a desktop process before either setting above existed: it
  # shows the bare screen, without the virtual desktop and the desktop shell's window list. Start
  # the server again, as every later start of the bed does, so that the desktop opens with them.
  "$QH_WINESERVER" -k </dev/null >/dev/null 2>&1 || true
  timeout 30 "$QH_WINESERVER" -w </dev/null >/dev/null 2>&1 || true
  "$QH_WINESERVER" -p </dev/null >/dev/null 2>&1
  "$QH_WINE" wineboot -u </dev/null >/dev/null 2>&1
fi
if [ -n "$holder" ]; then
  rm -f "$state/desktop-ready"
  setsid "$QH_WINE" "$holder" "Z:${state//\//\\}\\desktop-ready" </dev/null >/dev/null 2>&1 &
  wait_for -e "$state/desktop-ready" $! 120 || { echo "the desktop did not open" >&2; exit 1; }
fi
if [ "$use_display" -eq 0 ]; then
  # The pointer of tests' real input (pointer.py): given to the display itself, so that Wine and
  # the display never disagree on where it is.
  rm -f "$state/pointer-port"
  setsid /usr/bin/python3 "$here/pointer.py" "$state" </dev/null >/dev/null 2>&1 &
  echo $! > "$state/pointer.pid"
  wait_for -s "$state/pointer-port" "$(cat "$state/pointer.pid")" 60 || { echo "the bed's pointer did not start" >&2; exit 1; }
fi
echo "wine test bed ready on display :$(cat "$state/display")"
