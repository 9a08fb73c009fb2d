#!/usr/bin/env bash
# Stops the wine server and the display of the test bed in $1.
set -u
state=$1
. "$(dirname "$0")/env.sh"
qh_wine_env "$state"
# Waits for the server to be gone: a bed started again at once would otherwise meet the old
# server on its way out, and its programs a server that ends under them.
if [ -d "$WINEPREFIX" ]; then
  "$QH_WINESERVER" -k </dev/null >/dev/null 2>&1
  timeout 30 "$QH_WINESERVER" -w </dev/null >/dev/null 2>&1
fi
if [ -s "$state/tls-front.pid" ]; then
  kill "$(cat "$state/tls-front.pid")" 2>/dev/null
  rm -f "$state/tls-front.pid" "$state/tls/server-port" "$state/tls/untrusted-port"
fi
if [ -s "$state/pointer.pid" ]; then
  kill "$(cat "$state/pointer.pid")" 2>/dev/null
  rm -f "$state/pointer.pid" "$state/pointer-port"
fi
if [ -s "$state/xvfb.pid" ]; then
  kill "$(cat "$state/xvfb.pid")" 2>/dev/null
  rm -f "$state/xvfb.pid" "$state/display"
fi
exit 0
