# Sourced by the scripts that drive the Windows program under Wine as a user would: windows
# found by name and waited for, keys and clicks with xdotool, texts read back through the
# clipboard (Ctrl+C in a field, a list or a message box hands its text to Wine, which hands it
# to X). Checks are counted by checks.sh.

# The window whose name matches, waited for up to Seconds; empty when none came. A search
# ends early when a window it looks at vanishes (Wine makes and drops many while it starts),
# so it is asked again until the time is up.
window() { # name pattern, seconds
    local until=$((SECONDS + ${2:-30})) id
    while [ "$SECONDS" -lt "$until" ]; do
        id=$(timeout $((until - SECONDS)) xdotool search --sync --onlyvisible --name "$1" \
            2>/dev/null | head -n 1)
        [ -n "$id" ] && echo "$id" && return
        sleep 0.2
    done
}
gone() { # window id: true when it is closed or hidden within five seconds
    for _ in $(seq 50); do
        xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable" || return 0
        sleep 0.1
    done
    return 1
}
# A picture of the screen into ALARM_SHOTS, when that names a folder.
shot() { [ -z "${ALARM_SHOTS:-}" ] || import -window root "$ALARM_SHOTS/$1.png"; }
caption() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
key() { xdotool key --delay 60 "$@"; sleep 0.2; }
activate() { timeout 10 xdotool windowactivate --sync "$1" >/dev/null; }
# What Ctrl+C copies from the focused control, read back from the X clipboard.
copied() {
    # xclip stays to serve the text until another client takes the clipboard: not on the
    # substitution's output, or a Ctrl+C that takes nothing would wait for ever.
    printf '<nothing>' | xclip -selection clipboard -i >/dev/null 2>&1
    key ctrl+c
    for _ in $(seq 30); do
        text=$(timeout 5 xclip -o -selection clipboard 2>/dev/null | tr -d '\r')
        [ "$text" != "<nothing>" ] && break
        sleep 0.1
    done
    printf '%s' "$text"
}
# The exit code of a background process, waited for up to ten seconds; "timeout" if it runs on.
exit_code() { # pid
    for _ in $(seq 100); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1"
            echo $?
            return
        fi
        sleep 0.1
    done
    echo timeout
}
# File, then Exit in the window Main: the program, whose process is $app, ends with code 0;
# $app is cleared once it has ended.
check_file_exit() { # main window id
    activate "$1"
    key alt+f e
    local code
    code=$(exit_code "$app")
    [ "$code" = timeout ] || app=
    check "File, Exit ends with code 0" 0 "$code"
}
