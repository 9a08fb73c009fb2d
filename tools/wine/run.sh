#!/usr/bin/env bash
# Runs one Windows program under the test bed kept in $1:  run.sh STATE program.exe [args...]
set -eu
state=$1; shift
. "$(dirname "$0")/env.sh"
qh_wine_env "$state"
exec "$QH_WINE" "$@"
