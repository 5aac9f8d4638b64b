#!/usr/bin/env bash
# Runs a Windows program under Wine, bounded in time (ALARM_WINE_TIMEOUT seconds, 600 unless
# set), with its exit code; the emulator of the cross-built tests. The Wine prefix is made by
# script/windows-test.
set -euo pipefail
: "${WINEPREFIX:?set up a Wine prefix first: script/windows-test does}"
export WINEDEBUG=${WINEDEBUG:--all}
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
exec timeout -k 10 "${ALARM_WINE_TIMEOUT:-600}" "$wine" "$@"
