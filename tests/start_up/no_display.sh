#!/usr/bin/env bash
# The program started where no display can be reached must say so in one line on standard
# error and end with status 1, not abort.
set -uo pipefail
program=$1
. "$(dirname "$0")/../support/session_bus.sh"
no_session_bus
display=:4242
if [ -e "/tmp/.X11-unix/X${display#:}" ]; then
    echo "display $display exists here; skipped"
    exit 77
fi
err=$(mktemp)
trap 'rm -f "$err"' EXIT
cd "$(mktemp -d)" || exit 1
DISPLAY=$display QT_QPA_PLATFORM=xcb "$program" 2>"$err"
status=$?
echo "status $status; standard error:"
cat "$err"
[ "$status" -eq 1 ] || { echo "expected status 1"; exit 1; }
[ "$(wc -l <"$err")" -eq 1 ] || { echo "expected one line"; exit 1; }
grep -qx "alarm_decoder: cannot start: could not connect to display $display" "$err" ||
    { echo "unexpected text"; exit 1; }
echo "ok"
