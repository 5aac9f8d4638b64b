# Sourced by the Windows tests that drive the program under Wine on an X display with a window
# manager, as a user would: keys and clicks with xdotool, captions from the window system,
# texts through the clipboard (Ctrl+C hands the focused control's text to Wine, which hands it
# to X).

# The window whose name matches, waited for up to Seconds; empty when none came.
window() { # name pattern, seconds
    timeout "${2:-30}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}
key() { xdotool key --delay 60 "$@"; sleep 0.2; }
activate() { timeout 10 xdotool windowactivate --sync "$1" >/dev/null; }
# What Ctrl+C copies from the focused control, read back from the X clipboard.
copied() {
    local text
    printf '<nothing>' | xclip -selection clipboard -i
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
