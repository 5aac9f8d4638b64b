#!/usr/bin/env bash
# The watch service the MSI installs, under Wine (DISPLAY and WINEPREFIX set up by
# script/windows-test), driven with Wine's sc as an administrator drives Windows' one:
#   - installed as the service manager's entry "Alarm Decoder Watch": manual start, Local
#     Service, the program's --service watch of the site's files in ProgramData;
#   - started without a controller file, and with the sample that names none: it stops at once,
#     the reason in its log, exit code 78 in its status;
#   - started with a site's file against pymodbus on loopback: running, every change in the
#     day's log file as it comes, the history beside the file; stopped: the watch recorded as
#     ended cleanly, exit code 0;
#   - with [MQTT] naming Debian's mosquitto on loopback and [Sparkplug] its group, a Sparkplug B
#     edge node: NBIRTH and the controller's DBIRTH, a flag change as DDATA (decoded by Eclipse
#     Tahu's decoder, tests/sparkplug/decode_payload.js), NDEATH on sc stop, bdSeq kept beside
#     the history for the next start;
#   - the window started in its own folder reads the site's help file from ProgramData;
#   - uninstalled while running: the service stopped and gone, the site's files kept.
# One line per check, then "windows_msi_service: N passed, M failed".
# Usage: msi_service.sh BUILD_DIR (packaged by packaging/windows/pack.sh, as script/windows does)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/checks.sh" windows_msi_service
. "$here/packaged.sh" "$1"
. "$here/msi_session.sh"
. "$here/driving.sh"

name=alarm-decode-watch
site="$drive_c/ProgramData/Alarm Decoder"
service_key="HKLM\\System\\CurrentControlSet\\Services\\$name"

coproc SERVER { exec /usr/bin/python3 "$here/../controller/modbus_server.py" --tcp 0; }
read -r listening <&"${SERVER[0]}"
port=${listening##*:}
server() { # a server command, carried out when it answers "ok"
    echo "$1" >&"${SERVER[1]}"
    local line
    while read -r line <&"${SERVER[0]}" && [ "$line" != ok ]; do :; done
}
# Alarm word only, high register first.
flags() { server "set 1 holding 100 0 $1 0 0"; }

# A field of "sc query": STATE gives its name, the exit codes their decimal number.
query() { # field
    wine sc query "$name" 2>/dev/null | tr -d '\r' |
        awk -v field="$1" '$1 == field { print (field == "STATE" ? $4 : $3) }'
}
# Waits up to 60 s until the command succeeds.
until_true() {
    for _ in $(seq 300); do "$@" && return 0; sleep 0.2; done
    return 1
}
state_is() { [ "$(query STATE)" = "$1" ]; }
log_text() { cat "$site"/Logs/watch-*.log 2>/dev/null | tr -d '\r'; }
log_has() { log_text | grep -qF -- "$1"; }
history() { # SQL
    python3 -c 'import sqlite3, sys
with sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True) as db:
    print(" ".join("|".join(str(v) for v in row) for row in db.execute(sys.argv[2])))' \
        "$site/history.sqlite" "$1"
}

# The edge node's broker, and every message of its group as it comes: "TOPIC HEX" lines.
exec {broker_out}< <(exec /usr/bin/python3 "$here/loopback_broker.py" "$scratch/broker")
broker=$!
read -r -t 60 listening <&"$broker_out"
mqtt_port=${listening##*:}
group=plant node=cabinet-1
prefix=spBv1.0/$group
published=$scratch/sparkplug.txt
ready=msi-service/ready
mosquitto_sub -h 127.0.0.1 -p "$mqtt_port" -t "$prefix/#" -t "$ready" -F '%t %x' -W 900 \
    >"$published" 2>/dev/null &
subscriber=$!
subscribed() {
    mosquitto_pub -h 127.0.0.1 -p "$mqtt_port" -t "$ready" -m x 2>/dev/null
    grep -q "^$ready " "$published"
}
arrived() { # topic, count: true once that many came on it
    [ "$(awk -v topic="$1" '$1 == topic' "$published" | wc -l)" -ge "$2" ]
}
tahu=$("$here/../sparkplug/sparkplug_payload_npm.sh" | tail -n 1)
decoded() { # topic, jq filter: the filter on each payload of the topic, as Tahu's decoder reads it
    awk -v topic="$1" '$1 == topic { print $2 }' "$published" |
        while read -r hex; do xxd -r -p <<<"$hex" | base64 -w 0; echo; done |
        NODE_PATH="$tahu/node_modules" node "$here/../sparkplug/decode_payload.js" | jq -r "$2"
}
# The payload's seq, then each metric as NAME=VALUE in the payload's order.
seq_metrics='"\(.seq) " + ([.metrics[] | "\(.name)=\(.value)"] | join(" "))'
bd_seq='.metrics[] | select(.name == "bdSeq") | .value'
# A DBIRTH's other metrics as NAME=VALUE, then how many flags it names and how many are active.
birth='[.metrics[] | select(.name | test("^E[0-9]{3}$"))] as $flags
    | ([.metrics[] | select(.name | test("^E[0-9]{3}$") | not) | "\(.name)=\(.value)"] | join(" "))
      + " \($flags | length) \([$flags[] | select(.value)] | length)"'

msi_service_cleanup() {
    [ -n "${SERVER_PID:-}" ] && kill "$SERVER_PID" 2>/dev/null
    timeout=60 wine sc stop "$name" >/dev/null 2>&1
    kill "$subscriber" "$broker" 2>/dev/null
    msi_session_cleanup
    # What this test made in the site's folder; the installer's files went with it.
    rm -rf "$site/Logs" "$site/history.sqlite"* "$site/Controller.ini"
    rmdir "$site" 2>/dev/null
}
trap msi_service_cleanup EXIT

product_codes+=("$(product_code "$msi")")
check "msiexec /i installs silently" 0 "$(msiexec install /i "$(windows_path "$msi")")"

values=$(registry "$service_key")
value() { awk -F '|' -v name="$1" '$2 == name { print $4 }' <<<"$values"; }
check "the service is installed: Alarm Decoder Watch" "Alarm Decoder Watch" "$(value DisplayName)"
check "started manually" 0x3 "$(value Start)"
check "as Local Service" 'NT AUTHORITY\LocalService' "$(value ObjectName)"
# Windows Installer quotes the program's path it writes before the arguments; Wine 8's msi
# writes it bare, which Wine's own service manager still starts.
image_path=$(value ImagePath)
[[ "$image_path" == '"'* ]] || image_path="\"${image_path/.exe /.exe\" }"
check "its program and command line" \
    '"C:\Program Files\Alarm Decoder\alarm_decode.exe" --service --watch --controller "C:\ProgramData\Alarm Decoder\Controller.ini" --history "C:\ProgramData\Alarm Decoder\history.sqlite" --help-file "C:\ProgramData\Alarm Decoder\HelpStr_01.txt"' \
    "$image_path"
check "stopped after the install" STOPPED "$(query STATE)"

# No controller file, then the commented sample: the reason in the log and exit code 78.
sample="$folder/Sample/Controller.ini"
for case in missing sample; do
    [ "$case" = sample ] && sed 's/^\([^;\r]\)/;\1/' "$sample" >"$site/Controller.ini"
    wine sc start "$name" >/dev/null 2>&1
    until_true state_is STOPPED
    reason="does not exist: no controller is configured yet"
    [ "$case" = sample ] && reason="names no controller yet"
    check "$case controller file: stopped at once" STOPPED "$(query STATE)"
    check "$case controller file: the reason in the log" yes \
        "$(until_true log_has "$reason" && echo yes || echo no)"
    check "$case controller file: a service-specific exit code" 1066 "$(query WIN32_EXIT_CODE)"
    check "$case controller file: 78" 78 "$(query SERVICE_EXIT_CODE)"
done

# A site's controller file: the watch runs, its lines in the day's log as they come.
printf '[Controller]\r\nHost=127.0.0.1\r\nPort=%s\r\nAlarm_Register=100\r\nAlarm_E_Register=102\r\nPoll_Ms=200\r\n' \
    "$port" >"$site/Controller.ini"
flags 0
wine sc start "$name" >/dev/null 2>&1
check "a site's controller file: running" yes "$(until_true state_is RUNNING && echo yes || echo no)"
flags 4
check "E003 raised in the log, its meaning from the site's help file" yes \
    "$(until_true log_has "E003 raised	Example - cabinet door open" && echo yes || echo no)"
flags 0
check "E003 cleared in the log" yes "$(until_true log_has "E003 cleared" && echo yes || echo no)"
check "the log is the day's" "watch-$(date +%F).log" "$(ls "$site/Logs" | tail -n 1)"

wine sc stop "$name" >/dev/null 2>&1
check "sc stop: stopped" yes "$(until_true state_is STOPPED && echo yes || echo no)"
check "with exit code 0" 0 "$(query SERVICE_EXIT_CODE)"
check "the stop in the log" yes \
    "$(until_true log_has "the watch service stops, exit code 0" && echo yes || echo no)"
check "the history beside the controller file" "raised|E003 cleared|E003" \
    "$(history "SELECT kind, flag FROM events WHERE flag IS NOT NULL ORDER BY id")"
check "the watch recorded as ended" 1 \
    "$(history "SELECT count(*) FROM watches WHERE stopped_utc_ms IS NOT NULL")"

# The edge node: the same file with [MQTT] naming the broker, without its Topic, and [Sparkplug]
# with its group.
printf '[MQTT]\r\nHost=127.0.0.1\r\nPort=%s\r\n[Sparkplug]\r\nGroup_Id=%s\r\nEdge_Node_Id=%s\r\n' \
    "$mqtt_port" "$group" "$node" >>"$site/Controller.ini"
check "a subscriber to the group" yes "$(until_true subscribed && echo yes || echo no)"
flags 0
wine sc start "$name" >/dev/null 2>&1
check "the edge node: running" yes "$(until_true state_is RUNNING && echo yes || echo no)"
check "NBIRTH" yes "$(until_true arrived "$prefix/NBIRTH/$node" 1 && echo yes || echo no)"
check "NBIRTH: seq 0, bdSeq 0, Rebirth false, the version, one controller" \
    "0 bdSeq=0 Node Control/Rebirth=false Properties/Program Version=Alarm Decoder $version Properties/Controller Count=1" \
    "$(decoded "$prefix/NBIRTH/$node" "$seq_metrics")"
device=$prefix/DBIRTH/$node/controller
check "DBIRTH of the controller" yes "$(until_true arrived "$device" 1 && echo yes || echo no)"
check "DBIRTH: the words, reachable, 64 flags, none active" "Alarm=0 Alarm E=0 Reachable=true 64 0" \
    "$(decoded "$device" "$birth")"
check "DBIRTH: E003's meaning from the site's help file" "Example - cabinet door open" \
    "$(decoded "$device" '.metrics[] | select(.name == "E003") | .properties.Meaning.value')"
flags 4
data=$prefix/DDATA/$node/controller
check "a flag raised: DDATA" yes "$(until_true arrived "$data" 1 && echo yes || echo no)"
check "DDATA: seq 2, the word and E003" "2 Alarm=4 E003=true" "$(decoded "$data" "$seq_metrics")"
wine sc stop "$name" >/dev/null 2>&1
check "the edge node stopped" yes "$(until_true state_is STOPPED && echo yes || echo no)"
check "sc stop: NDEATH" yes "$(until_true arrived "$prefix/NDEATH/$node" 1 && echo yes || echo no)"
check "NDEATH: the bdSeq of the NBIRTH" 0 "$(decoded "$prefix/NDEATH/$node" "$bd_seq")"
check "the edge node: exit code 0" 0 "$(query SERVICE_EXIT_CODE)"
check "the edge node's stop in the log" 2 "$(log_text | grep -c 'the watch service stops, exit code 0')"
check "its bdSeq kept beside the history" "alarm-decoder sparkplug edge node|0" \
    "$(paste -s -d '|' "$site/history.sqlite.sparkplug-node" 2>/dev/null)"
check "no Sparkplug fault in the log" "" "$(log_text | grep -F 'Sparkplug: ')"

# The window started in its own folder, as from Explorer: the site's help file of ProgramData.
(cd "$folder" && exec "$here/wine_run.sh" ./alarm_decoder.exe) &
app=$!
main=$(window "^Decode Errormessage" 60)
check "the window starts in its own folder" yes "$([ -n "$main" ] && echo yes || echo no)"
if [ -n "$main" ]; then
    activate "$main"
    key alt+h o
    help=$(window "^$(head -n 1 "$site/HelpStr_01.txt" | tr -d '\r')\$" 15)
    check "Help shows ProgramData's help file" yes "$([ -n "$help" ] && echo yes || echo no)"
fi
[ -z "$app" ] || kill "$app" 2>/dev/null
app=

# Uninstalled while it runs: stopped and removed, the site's files kept.
wine sc start "$name" >/dev/null 2>&1
until_true state_is RUNNING
check "started again: NBIRTH with the next bdSeq" 1 \
    "$(until_true arrived "$prefix/NBIRTH/$node" 2 && decoded "$prefix/NBIRTH/$node" "$bd_seq" | sed -n 2p)"
check "msiexec /x removes the product" 0 "$(msiexec remove /x "$(windows_path "$msi")")"
check "the service is gone" "" "$(registry "$service_key")"
check "no watch left running" "" "$(pgrep -f 'alarm_decode.exe --service' || true)"
check "removed: NDEATH with that bdSeq" 1 \
    "$(until_true arrived "$prefix/NDEATH/$node" 2 && decoded "$prefix/NDEATH/$node" "$bd_seq" | sed -n 2p)"
check "the site's files are kept" "Controller.ini Logs history.sqlite history.sqlite.sparkplug-node" \
    "$(cd "$site" 2>/dev/null && ls | grep -v -- '-wal$\|-shm$' | xargs)"
finish
