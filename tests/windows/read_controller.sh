#!/usr/bin/env bash
# Read from Controller in the Windows program under Wine (DISPLAY and WINEPREFIX set up by
# script/windows-test), against the controller tests' pymodbus server on loopback: the two
# programs side by side as installed, a controller file in the start folder, Ctrl+R, then the
# fields and the list read back through the clipboard; a server that is gone gives the error
# box. One line per check, then "read_controller: N passed, M failed".
# Usage: read_controller.sh alarm_decoder.exe alarm_decode.exe
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${DISPLAY:?needs an X display}" "${WINEPREFIX:?needs a Wine prefix}"

. "$here/checks.sh" read_controller
. "$here/driving.sh"

run=$(mktemp -d)
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "${SERVER_PID:-}" ] && kill "$SERVER_PID" 2>/dev/null
    rm -rf "$run"
}
trap cleanup EXIT
cp "$1" "$2" "$run/"

coproc SERVER { exec /usr/bin/python3 "$here/../controller/modbus_server.py" --tcp 0; }
read -r listening <&"${SERVER[0]}"
port=${listening##*:}
command() { # a server command, carried out when it answers "ok"
    echo "$1" >&"${SERVER[1]}"
    local line
    while read -r line <&"${SERVER[0]}" && [ "$line" != ok ]; do :; done
}
command "set 1 holding 100 0 5 0 1"
printf '[Controller]\r\nHost=127.0.0.1\r\nPort=%s\r\nAlarm_Register=100\r\nAlarm_E_Register=102\r\n' \
    "$port" >"$run/Controller.ini"

(cd "$run" && exec "$here/wine_run.sh" ./"$(basename "$1")") &
app=$!
main=$(window "^Decode Errormessage" 60)
check "decode window appears" yes "$([ -n "$main" ] && echo yes || echo no)"
[ -n "$main" ] || finish
activate "$main"

# The Alarm field has the focus; the read puts the alarm word there.
key ctrl+r
for _ in $(seq 100); do
    low=$(key ctrl+a; copied)
    [ "$low" = 5 ] && break
    sleep 0.2
done
check "Ctrl+R puts the alarm word into its field" 5 "$low"
check "the extended word into its own" 1 "$(key Tab Tab Tab Tab Tab ctrl+a; copied)"
check "and decodes both" "E001:      active
E003:      active" "$(key shift+Tab shift+Tab shift+Tab shift+Tab; copied)"

# The server gone: the error box names where and why, the fields stay.
command drop
activate "$main"
key ctrl+r
box=$(window "^alarm_decoder$" 30)
check "a server that is gone gives the error box" yes "$([ -n "$box" ] && echo yes || echo no)"
if [ -n "$box" ]; then
    check "its text" "cannot read the controller at 127.0.0.1:$port (unit 1): TCP socket error (Connection refused)." \
        "$(copied | sed -n 4p)"
    key Return
    gone "$box"
fi
activate "$main"
key shift+Tab
check "the field as it was" 5 "$(key ctrl+a; copied)"

check_file_exit "$main"
finish
