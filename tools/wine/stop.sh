#!/usr/bin/env bash
# Stops the wine server and the display of the test bed in $1.
set -u
state=$1
. "$(dirname "$0")/env.sh"
qh_wine_env "$state"
[ -d "$WINEPREFIX" ] && "$QH_WINESERVER" -k </dev/null >/dev/null 2>&1
if [ -s "$state/tls-front.pid" ]; then
  kill "$(cat "$state/tls-front.pid")" 2>/dev/null
  rm -f "$state/tls-front.pid" "$state/tls/server-port" "$state/tls/untrusted-port"
fi
if [ -s "$state/xvfb.pid" ]; then
  kill "$(cat "$state/xvfb.pid")" 2>/dev/null
  rm -f "$state/xvfb.pid" "$state/display"
fi
exit 0
