#!/usr/bin/env bash
# Runs a command on a virtual X display of its own at the given resolution (Xft.dpi), with a
# window manager (openbox unless ALARM_WM names another, see tests/support/desktop.sh), in its
# default configuration, managing the windows, and where ALARM_PANEL gives a height, a panel
# that reserves as many pixels at the screen's bottom. Everything it starts is stopped
# afterwards. Exits 77, counted as skipped, where the tools are missing.
#   [ALARM_WM=openbox|wmaker] [ALARM_SCREEN=WxH] [ALARM_PANEL=PIXELS]
#   with_window_manager.sh DPI COMMAND [ARGS...]
set -u
dpi=$1
shift

. "$(dirname "$0")/../support/scratch.sh"
. "$(dirname "$0")/../support/desktop.sh"
. "$(dirname "$0")/../support/session_bus.sh"
wm=${ALARM_WM:-openbox}
for tool in Xvfb "$wm" xprop xwininfo ${ALARM_PANEL:+wish}; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
start_scratch "$wm"
# By default large enough for the decode window beside the help window at twice the size.
start_desktop "$work" "$dpi" "${ALARM_SCREEN:-2560x1600}" || exit 1
[ -z "${ALARM_PANEL:-}" ] || start_panel "$ALARM_PANEL" || exit 1
no_session_bus

ALARM_TEST_DPI=$dpi ALARM_TEST_WM=$wm QT_QPA_PLATFORM=xcb "$@"
