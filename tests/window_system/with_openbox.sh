#!/usr/bin/env bash
# Runs a command on a virtual X display of its own at the given resolution (Xft.dpi), with
# openbox, in its default configuration, managing the windows. Everything it starts is
# stopped afterwards. Exits 77, counted as skipped, where this cannot be set up.
#   [ALARM_SCREEN=WxH] with_openbox.sh DPI COMMAND [ARGS...]
set -u
dpi=$1
shift

. "$(dirname "$0")/../support/scratch.sh"
for tool in Xvfb openbox xprop xwininfo; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
start_scratch openbox

# By default large enough for the decode window beside the help window at twice the size.
exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -screen 0 "${ALARM_SCREEN:-2560x1600}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || skip "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
unset WAYLAND_DISPLAY

# The server keeps this only because it does not reset when its last client leaves.
xprop -root -f RESOURCE_MANAGER 8s \
    -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$dpi")"

HOME=$work openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || {
    cat "$work/openbox.log" >&2
    echo "openbox did not start" >&2
    exit 1
}

ALARM_TEST_DPI=$dpi QT_QPA_PLATFORM=xcb "$@"
