#!/usr/bin/env bash
# Drives the Windows program under Wine on an X display with a window manager (DISPLAY and
# WINEPREFIX set up by script/windows-test), as a user would: keys and clicks with xdotool,
# captions from the window system, texts through the clipboard (Ctrl+C in a field, a list or
# a message box hands its text to Wine, which hands it to X). One line per check, then
# "end_to_end: N passed, M failed"; the exit code is the number failed.
# Usage: end_to_end.sh alarm_decoder.exe HelpStr_01.txt
set -uo pipefail
exe=$1
help_file=$2
here=$(cd "$(dirname "$0")" && pwd)
: "${DISPLAY:?needs an X display}" "${WINEPREFIX:?needs a Wine prefix}"

. "$here/checks.sh" end_to_end
. "$here/driving.sh"

scratch=$(mktemp -d)
# A start folder whose name is not ASCII: the help file's name reaches Windows as UTF-16.
run=$scratch/Zürich
mkdir "$run"
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
cp "$exe" "$run/"
cp "$help_file" "$run/HelpStr_01.txt"

# A flag's meaning as the help file gives it, for the lines it writes as "E001: meaning".
meaning() { sed -n "s/^$1: //p" "$help_file" | tr -d '\r'; }

started=$(date +%s.%N)
(cd "$run" && exec "$here/wine_run.sh" ./"$(basename "$exe")") &
app=$!
main=$(window "^Decode Errormessage" 60)
check "decode window appears" yes "$([ -n "$main" ] && echo yes || echo no)"
[ -n "$main" ] || finish
printf "     started in %.1f s\n" "$(echo "$(date +%s.%N) - $started" | bc)"
sleep 1
check "caption" "Decode Errormessage   V3-04.2013  " "$(caption "$main")"
activate "$main"
sleep 0.5

# Focus starts in the Alarm field with its text selected; the tab order runs Alarm, low list,
# status, low bit text, button, Alarm E, high bit text, high list.
xdotool type 5
key Tab Tab Tab Tab Tab ctrl+a
xdotool type 1
key shift+Tab space
check "status after 5 and 1" " " "$(key shift+Tab shift+Tab ctrl+a; copied)"
check "low bit text" "00000000000000000000000000000101" "$(key Tab ctrl+a; copied)"
# Ctrl+C in a flag list copies the word's active flags, each with a tab and its meaning
# from the help file.
check "low list's active flags" "$(printf 'E001:      active\t%s\nE003:      active\t%s' \
    "$(meaning E001)" "$(meaning E003)")" "$(key shift+Tab shift+Tab; copied)"
check "high bit text" "00000000000000000000000000000001" \
    "$(key Tab Tab Tab Tab Tab ctrl+a; copied)"
check "high list's active flags" "$(printf 'E033:      active\t%s' "$(meaning E033)")" \
    "$(key Tab; copied)"

# Enter on E033, the list's first line, opens the help at the line that gives its meaning.
key Return
help=$(window "^Alarm Decoder - Help$" 10)
check "Enter on a flag line opens the help" yes "$([ -n "$help" ] && echo yes || echo no)"
if [ -n "$help" ]; then
    activate "$help"
    check "the flag's help line is selected" "E033: $(meaning E033)" "$(copied)"
    # OK, below the list at the left.
    xdotool mousemove --window "$help" 45 432 click 1
    gone "$help"
    activate "$main"
fi

shot decode_window

# A number too large for 64 bits: the error box, captioned with the program's title.
key Tab ctrl+a
xdotool type 99999999999999999999
key Tab Tab Tab Tab space
box=$(window "^alarm_decoder$" 10)
check "error box appears" yes "$([ -n "$box" ] && echo yes || echo no)"
if [ -n "$box" ]; then
    check "error box text" "---------------------------
alarm_decoder
---------------------------
'99999999999999999999' is not a valid integer value.
---------------------------
OK   
---------------------------" "$(copied)"
    key Return
    check "error box closes" yes "$(gone "$box" && echo yes || echo no)"
fi

# Help, then Ostrel Help: the help file of the start folder, its first line as caption.
activate "$main"
key alt+h o
help=$(window "^Alarm Decoder - Help$" 10)
check "help window shows HelpStr_01.txt's caption" yes "$([ -n "$help" ] && echo yes || echo no)"
if [ -n "$help" ]; then
    activate "$help"
    # The list's first row sits at its top left corner.
    xdotool mousemove --window "$help" 40 14 click 1
    sleep 0.3
    check "help window's first line" "$(sed -n 2p "$help_file" | tr -d '\r')" "$(copied)"
    shot help_window
    # Print goes to Windows' default printer; Wine here has none (script/windows-test points
    # it at no print service), so the error box says so, and the list is refilled from the
    # store, caption line first.
    xdotool mousemove --window "$help" 440 432 click 1
    box=$(window "^alarm_decoder$" 10)
    check "printing without a printer gives the error box" yes \
        "$([ -n "$box" ] && echo yes || echo no)"
    if [ -n "$box" ]; then
        check "printer error text" "There is no default printer currently selected." \
            "$(copied | sed -n 4p)"
        key Return
        gone "$box"
    fi
    activate "$help"
    xdotool mousemove --window "$help" 40 14 click 1
    sleep 0.3
    check "help list after printing" "$(sed -n 1p "$help_file" | tr -d '\r')" "$(copied)"
fi

# Help, then About Verazazer: the modal box, closed by its OK button.
activate "$main"
key alt+h a
about=$(window "^About$" 10)
check "About box opens" yes "$([ -n "$about" ] && echo yes || echo no)"
if [ -n "$about" ]; then
    shot about_box
    key Return
    check "About box closes" yes "$(gone "$about" && echo yes || echo no)"
fi

# File, then Exit ends the program with code 0.
check_file_exit "$main"
finish
