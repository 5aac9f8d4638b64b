#!/usr/bin/env bash
# Runs a command on a virtual X display of its own at the given resolution (Xft.dpi), with
# openbox, in its default configuration, managing the windows. Everything it starts is
# stopped afterwards. Exits 77, counted as skipped, where the tools are missing.
#   [ALARM_SCREEN=WxH] with_openbox.sh DPI COMMAND [ARGS...]
set -u
dpi=$1
shift

. "$(dirname "$0")/../support/scratch.sh"
. "$(dirname "$0")/../support/desktop.sh"
for tool in Xvfb openbox xprop xwininfo; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
start_scratch openbox
# By default large enough for the decode window beside the help window at twice the size.
start_desktop "$work" "$dpi" "${ALARM_SCREEN:-2560x1600}" || exit 1

ALARM_TEST_DPI=$dpi QT_QPA_PLATFORM=xcb "$@"
