#!/usr/bin/env bash
# Drives the Windows program under Wine with Windows' display scale at 150 % (LogPixels 144 in
# the prefix of script/windows-test, switched for this run and back afterwards) and checks that
# it looks as the Linux build does at 144 dpi: windows at one and a half times their design
# size and at their places, bit texts inside their fields, 32 flag rows without a scroll bar,
# no label cut, glyphs whole, logos from their 150 % pictures. Wine draws the Windows frames
# itself here (its X11 driver's "Decorated" off), so an X window's edges are the Windows
# frame's; openbox still manages the windows. Read back with xwininfo and from pictures of the
# screen. One line per check, then "end_to_end_144dpi: N passed, M failed"; the exit code is
# the number failed.
# Usage: scaled_screen.sh alarm_decoder.exe HelpStr_01.txt LOGO_FOLDER
#   LOGO_FOLDER holds the logos the build rendered (logo_small-173x80.png...).
set -uo pipefail
exe=$1
help_file=$2
logos=$3
here=$(cd "$(dirname "$0")" && pwd)
: "${DISPLAY:?needs an X display}" "${WINEPREFIX:?needs a Wine prefix}"
. "$here/screen_pixels.sh"
. "$here/checks.sh" end_to_end_144dpi
. "$here/driving.sh"
. "$here/at_150_percent.sh"
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    settle
    back_from_150_percent
}
trap cleanup EXIT
to_150_percent "$exe" "$help_file"
placed() { # window id, x, y: waits up to five seconds for the window manager to place it
    for _ in $(seq 50); do
        read -r x y _ < <(geometry "$1")
        [ "$x $y" = "$2 $3" ] && return 0
        sleep 0.1
    done
    return 1
}
picture() { # name: a picture of the whole screen, kept in ALARM_SHOTS when that names a folder
    import -window root "$scratch/$1.png"
    [ -z "${ALARM_SHOTS:-}" ] || cp "$scratch/$1.png" "$ALARM_SHOTS/$1_144dpi.png"
    echo "$scratch/$1.png"
}
scaled() { echo $(($1 * 3 / 2)); } # layout pixels to screen pixels, rounded down

(cd "$run" && exec "$here/wine_run.sh" ./"$(basename "$exe")") &
app=$!
main=$(window "^Decode Errormessage" 60)
check "decode window appears" yes "$([ -n "$main" ] && echo yes || echo no)"
[ -n "$main" ] || finish

# The layout places the decode window's outer edge at (530, 0): (795, 0) on this screen. Qt
# places the frame Windows 10 and 11 show: their resize borders left, right and below are
# invisible, and Qt leaves them out (the side borders of a window at 150 %, 5 pixels in Wine
# 8's metrics). Wine draws those borders, so its X window reaches that far beyond the edges.
gap=5
placed "$main" $((795 - gap)) 0
read -r wx wy ww wh < <(geometry "$main")
check "decode window's outer edge" "795 0" "$((wx + gap)) $wy"
activate "$main"

# 4294967295 and 0: every flag of the low word set, none of the high word.
xdotool type 4294967295
key Tab Tab Tab Tab Tab ctrl+a
xdotool type 0
key shift+Tab space
check "status after the request" " " "$(key shift+Tab shift+Tab ctrl+a; copied)"
# The client area's origin, from the top left corner of the first light green label, which the
# layout puts at (200, 24); the picture is taken again until the low bit text shows its 32
# strokes, for up to five seconds.
bits_low() { ink_runs "$shot" $((ox + 216 + 4)) $((oy + 99)) $((301 - 8)); }
for _ in $(seq 25); do
    shot=$(picture decode_window)
    read -r gx gy < <(first_pixel "$shot" "$wx" "$wy" "$ww" "$wh" 223 255 231)
    ox=$((${gx:-0} - 300))
    oy=$((${gy:-0} - 36))
    [ "$(bits_low)" = 32 ] && break
    sleep 0.2
done
# Wine's frame is as wide on each side: the client area is 587 x 647 layout pixels below the
# menu bar.
border=$((ox - wx))
within "decode window's client width (587 x 1.5)" 880 881 $((ww - 2 * border))
within "decode window's client bottom (647 x 1.5 below the menu bar)" 969 971 \
    $((wy + wh - border - oy))

# The bit texts fit their fields: 32 separate strokes of "1" in the low one, two per "0" in
# the high one, across the middle of the text.
for field in "low 144 32" "high 360 64"; do
    read -r name left strokes <<<"$field"
    check "$name bit text whole in its field" "$strokes" \
        "$(ink_runs "$shot" $((ox + $(scaled "$left") + 4)) $((oy + 99)) $((301 - 8)))"
done

# Each list shows all 32 rows, the last one whole, and no scroll bar.
for field in "low 144" "high 360"; do
    read -r name left <<<"$field"
    x=$((ox + $(scaled "$left")))
    top=$((oy + 149 + 3))
    check "$name list shows 32 whole rows" 32 \
        "$(ink_rows "$shot" $((x + 5)) "$top" 200 $((789 - 6)))"
    check "$name list has no scroll bar" 0 \
        "$(not_white "$shot" $((x + 301 - 8)) "$top" 1 $((789 - 6)))"
done

# No label is cut: each label's text lies inside its light green band, blanks on both sides.
for label in "Label1 16 206" "Label2 16 278" "Label3 200 24" "Label4 400 24"; do
    read -r name left top <<<"$label"
    check "$name's text inside its band" inside \
        "$(text_in_band "$shot" $((ox + $(scaled "$left") - 2)) $((oy + $(scaled "$top") - 2)) \
            230 32 223 255 231)"
done

# Whole glyphs: every word of the button and the menu bar starts with a stroke of at least
# half its height (G, E, L, F, H), which cut glyphs lose first.
check "button's words whole" "3 whole" \
    "$(whole_words "$shot" $((ox + 24 + 4)) $((oy + 612 + 4)) $((145 - 8)) $((61 - 8)))"
# The menu bar's line below the words is left out.
check "menu bar's words whole" "2 whole" "$(whole_words "$shot" $((ox + 2)) $((oy - 24)) 90 20)"

# The logo is the 150 % rendering, pixel for pixel, at (8, 24) of the layout.
check "decode window's logo from its 150 % picture" "0 at $((ox + 12)),$((oy + 36))" \
    "$(find_picture "$shot" "$logos/logo_small-173x80.png" "$ox" "$oy" 200 150 31 58 122)"

# Help, then Ostrel Help: the help window's outer edge at (0, 0), 493 x 509 layout pixels.
key alt+h o
help=$(window "^Alarm Decoder - Help$" 10)
check "help window appears" yes "$([ -n "$help" ] && echo yes || echo no)"
if [ -n "$help" ]; then
    placed "$help" $((-gap)) 0
    read -r hx hy hw hh < <(geometry "$help")
    check "help window's outer edge" "0 0" "$((hx + gap)) $hy"
    within "help window's outer width (493 x 1.5)" 739 740 $((hw - 2 * gap))
    within "help window's outer height (509 x 1.5)" 763 764 $((hh - gap))
    picture help_window >/dev/null
fi

# Help, then About Verazazer: its logo from the 150 % picture.
activate "$main"
key alt+h a
about=$(window "^About$" 10)
check "About box opens" yes "$([ -n "$about" ] && echo yes || echo no)"
if [ -n "$about" ]; then
    read -r ax ay aw ah < <(geometry "$about")
    # Pictures until the logo shows, five at most.
    for _ in $(seq 5); do
        shot=$(picture about_box)
        result=$(find_picture "$shot" "$logos/logo_about-347x161.png" "$ax" "$ay" "$aw" "$ah" \
            31 58 122)
        [ "${result%% *}" = 0 ] && break
    done
    # Its label sits at an odd layout pixel (half a screen pixel at 150 %), so the logo is drawn
    # resampled at its edges there, as on Windows. It must still be the 150 % picture: nearer
    # to it than to the 100 % picture enlarged (here about half as many pixels differ).
    convert "$logos/logo_about-231x107.png" -resize '347x161!' "$scratch/enlarged.png"
    other=$(find_picture "$shot" "$scratch/enlarged.png" "$ax" "$ay" "$aw" "$ah" 31 58 122)
    nearer=no
    if [[ "${result%% *}" =~ ^[0-9]+$ && "${other%% *}" =~ ^[0-9]+$ ]] &&
        [ "${result%% *}" -lt "${other%% *}" ]; then
        nearer=yes
    fi
    check "About box's logo is its 150 % picture (differs at ${result%% *}, enlarged 100 % at ${other%% *})" \
        yes "$nearer"
    key Return
fi

check_file_exit "$main"
finish
