# Sourced by the scripts that need a desktop: a virtual X display of its own with a window
# manager, in its default configuration, managing the windows, as a desktop session has them.
#
# start_desktop FOLDER [DPI] [SCREEN]: starts Xvfb on a display the server picks itself, sets
# Xft.dpi (default 96) in the root window's resources, starts the window manager ALARM_WM
# names (openbox, the default, or wmaker, whose frames differ and which does not answer
# requests for frame extents) with FOLDER as its home and waits for it; exports DISPLAY. Says
# what failed and returns 1 when something does not start. stop_desktop stops what it started.

desktop_pids=()

start_desktop() {
    local folder=$1 dpi=${2:-96} screen=${3:-1280x1024}
    mkdir -p "$folder"
    exec {display_fd}>"$folder/display"
    # Without -noreset the server starts afresh whenever its last client leaves, refusing
    # connections meanwhile and forgetting the resources set below.
    Xvfb -displayfd "$display_fd" -noreset -screen 0 "${screen}x24" -nolisten tcp \
        >"$folder/xvfb.log" 2>&1 &
    desktop_pids+=($!)
    exec {display_fd}>&-
    for _ in $(seq 100); do
        [ -s "$folder/display" ] && break
        sleep 0.05
    done
    if [ ! -s "$folder/display" ]; then
        echo "Xvfb did not start: $(cat "$folder/xvfb.log")" >&2
        return 1
    fi
    export DISPLAY=":$(head -n 1 "$folder/display")"
    unset WAYLAND_DISPLAY

    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$dpi")"

    local wm=${ALARM_WM:-openbox}
    case $wm in
    openbox) HOME=$folder openbox --sm-disable >"$folder/wm.log" 2>&1 & ;;
    wmaker) HOME=$folder wmaker --no-dock --no-clip >"$folder/wm.log" 2>&1 & ;;
    *)
        echo "no such window manager here: $wm" >&2
        return 1
        ;;
    esac
    desktop_pids+=($!)
    for _ in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep "window id" >/dev/null && return 0
        sleep 0.05
    done
    cat "$folder/wm.log" >&2
    echo "$wm did not start" >&2
    return 1
}

stop_desktop() {
    local pid
    for pid in "${desktop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    desktop_pids=()
}

# start_panel HEIGHT: a panel along the screen's bottom that reserves HEIGHT pixels, as a
# taskbar does (tests/support/panel.tcl, a Tk dock window), once the window manager has taken
# that room from the free area it tells (_NET_WORKAREA). Returns 1 when it does not.
start_panel() {
    local height=$1 screen_height
    screen_height=$(xwininfo -root | awk '/Height:/ {print $NF}')
    wish "$(dirname "${BASH_SOURCE[0]}")/panel.tcl" "$height" >/dev/null 2>&1 &
    desktop_pids+=($!)
    for _ in $(seq 200); do
        xprop -root _NET_WORKAREA | grep -q "= 0, 0, [0-9]*, $((screen_height - height))," &&
            return 0
        sleep 0.05
    done
    echo "the panel took no room: $(xprop -root _NET_WORKAREA)" >&2
    return 1
}
