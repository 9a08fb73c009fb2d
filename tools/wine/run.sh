#!/usr/bin/env bash
# Runs one Windows program under the test bed kept in $1:  run.sh STATE program.exe [args...]
set -eu
state=$1; shift
. "$(dirname "$0")/env.sh"
qh_wine_env "$state"
status=0
"$QH_WINE" "$@" || status=$?
# A process that dies before it prints anything leaves only this line to go by.
[ "$status" -eq 0 ] || echo "run.sh: exit status $status" >&2
exit "$status"
