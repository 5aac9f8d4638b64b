#!/usr/bin/env bash
# Drives the Windows program under Wine at Windows' display scale of 150 % (LogPixels 144 in
# the prefix, switched for this run and back afterwards) on laptop screens whose taskbar (a
# panel reserving the screen's bottom, tests/support/panel.tcl) leaves too little height for
# the decode window: each case a virtual X display of its own with openbox. The window must
# lie inside the free area, as tall as that area lets it be, its lists scrolling and its status
# field and button on the screen. Wine draws the Windows frames itself (its X11 driver's
# "Decorated" off), so an X window's edges are the Windows frame's, with the invisible resize
# borders of Windows 10 and 11 (5 pixels at 150 %) left, right and below. Read back with
# xwininfo and from pictures of the screen. One line per check, then
# "fit_screen_150: N passed, M failed"; the exit code is the number failed.
# Usage: fit_screen.sh alarm_decoder.exe HelpStr_01.txt
set -uo pipefail
exe=$1
help_file=$2
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?needs a Wine prefix}"
. "$here/screen_pixels.sh"
. "$here/checks.sh" fit_screen_150
. "$here/driving.sh"
. "$here/../support/desktop.sh"
. "$here/at_150_percent.sh"
outer_display=${DISPLAY:-}
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    settle
    stop_desktop
    export DISPLAY=$outer_display
    back_from_150_percent
}
trap cleanup EXIT
to_150_percent "$exe" "$help_file"
gap=5
# Where the visible frame settles: its place unchanged for half a second, five seconds at most.
settled() { # window id
    local last="" now
    for _ in $(seq 50); do
        now=$(geometry "$1")
        [ "$now" = "$last" ] && return 0
        last=$now
        sleep 0.1
    done
    return 1
}

# Screen, the panel's height, whether the lists scroll: a 1920 x 1080 laptop with Windows'
# taskbar at 150 % (60 pixels), where the window loses a few pixels of the lists' margin below
# their 32 rows, and 1600 x 1000 with one of 40, where it loses rows.
for case in "1920x1080 60 no" "1600x1000 40 yes"; do
    read -r screen panel scrolls <<<"$case"
    width=${screen%x*}
    work_bottom=$((${screen#*x} - panel))
    start_desktop "$scratch/desktop_$screen" 96 "$screen" && start_panel "$panel" || {
        check "$screen: desktop with a panel" started "not started"
        continue
    }
    (cd "$run" && exec "$here/wine_run.sh" ./"$(basename "$exe")") &
    app=$!
    main=$(window "^Decode Errormessage" 60)
    check "$screen: decode window appears" yes "$([ -n "$main" ] && echo yes || echo no)"
    if [ -n "$main" ]; then
        settled "$main"
        read -r wx wy ww wh < <(geometry "$main")
        # Inside the free area, the laid-out place (795, 0) moved left as far as it must.
        check "$screen: visible frame's top" 0 "$wy"
        within "$screen: visible frame's left edge" 0 795 $((wx + gap))
        within "$screen: visible frame's right edge" 0 "$width" $((wx + ww - gap))
        # Just short enough: its bottom at the panel's top. Qt counts the invisible border
        # below as the frame's, so the X window ends there and the visible frame that far
        # above it.
        within "$screen: X window's bottom at the panel" $((work_bottom - 2)) "$work_bottom" \
            $((wy + wh))

        activate "$main"
        xdotool type 4294967295
        key Tab Tab Tab Tab Tab ctrl+a
        xdotool type x
        key shift+Tab space
        # The focus on to the status field, two tabs back from the button.
        check "$screen: status after the request" "Invalid Input!" \
            "$(key shift+Tab shift+Tab ctrl+a; copied)"
        picture() { # name
            import -window root "$scratch/$1.png"
            [ -z "${ALARM_SHOTS:-}" ] || cp "$scratch/$1.png" "$ALARM_SHOTS/$1_${screen}_150.png"
            echo "$scratch/$1.png"
        }
        shot=$(picture fit_invalid)
        # The client area's origin from the top left corner of the light green label that the
        # layout puts at (200, 24).
        read -r gx gy < <(first_pixel "$shot" "$wx" "$wy" "$ww" "$wh" 223 255 231)
        ox=$((${gx:-0} - 300))
        oy=$((${gy:-0} - 36))
        bottom=$((wy + wh - gap))
        # The status field (16, 352, 97 x 26 laid out) shows the text on the screen, above the
        # frame's bottom.
        within "$screen: status field above the window's bottom" 0 "$bottom" $((oy + 528 + 39))
        check "$screen: status field's text on the screen" yes \
            "$( (($(not_white "$shot" $((ox + 24 + 4)) $((oy + 528 + 6)) $((145 - 8)) 27) > 40)) &&
                echo yes || echo no)"

        # 4294967295 and 0 decoded: the focus from the status field on to the high word's
        # field, the button pressed, the focus off it again.
        key Tab Tab Tab ctrl+a
        xdotool type 0
        key shift+Tab space shift+Tab shift+Tab
        shot=$(picture fit_decoded)
        within "$screen: button above the window's bottom" 0 "$bottom" $((oy + 612 + 61))
        check "$screen: button's words whole" "3 whole" \
            "$(whole_words "$shot" $((ox + 24 + 4)) $((oy + 612 + 4)) $((145 - 8)) $((61 - 8)))"
        # Where the lists are shorter than their 32 rows, they scroll: a scroll bar at their
        # right edge, where rows leave the list white.
        for field in "low 216" "high 540"; do
            read -r name left <<<"$field"
            check "$screen: $name list scrolls" "$scrolls" \
                "$( (($(not_white "$shot" $((ox + left + 301 - 12)) $((oy + 149 + 20)) 8 200) > 100)) &&
                    echo yes || echo no)"
        done
        check_file_exit "$main"
    fi
    [ -n "$app" ] && kill "$app" 2>/dev/null
    app=
    settle
    stop_desktop
done
finish
