#!/usr/bin/env bash
# The decode window starts without the Alarm History window's module and SQLite: they are
# loaded when File, Alarm History... is chosen, and the window then shows. Run by
# with_window_manager.sh: a display with a window manager, as a user has.
#   history_on_demand.sh PROGRAM
set -uo pipefail
program=$1
folder=$(mktemp -d)
app=
trap '[ -z "$app" ] || kill "$app" 2>/dev/null; rm -rf "$folder"' EXIT
cd "$folder" || exit 1
printf '[Controller]\nHost=127.0.0.1\nPort=1\nAlarm_Register=100\nAlarm_E_Register=102\nHistory=history.sqlite\n' \
    >Controller.ini
"$program" 2>"$folder/stderr" &
app=$!
fail() { echo "$1"; cat "$folder/stderr"; exit 1; }
loaded() { grep -E "$1" "/proc/$app/maps" >/dev/null; }

window=$(timeout 20 xdotool search --sync --name "^Decode Errormessage" | head -n 1)
[ -n "$window" ] || fail "the decode window did not show"
for library in libsqlite3 libalarm_history_window; do
    ! loaded "$library" || fail "$library is loaded before it is asked for"
done

xdotool windowactivate --sync "$window"
# File, then the item by its access letter.
xdotool key --delay 100 alt+f a
timeout 20 xdotool search --sync --name "^Alarm History" >/dev/null ||
    fail "the Alarm History window did not show"
loaded libalarm_history_window || fail "the window's module is not what showed it"
loaded libsqlite3 || fail "SQLite is not loaded with the window"
# No history yet: the window says so and makes none.
[ ! -e history.sqlite ] || fail "opening the window made a history file"
echo "ok"
