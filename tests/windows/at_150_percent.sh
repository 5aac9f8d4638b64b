# Sourced by the drives of the Windows program at Windows' display scale of 150 %: LogPixels
# 144 in the prefix and Wine's own frames (its X11 driver's "Decorated" off), switched for the
# run and back afterwards, and the scratch folder the program runs in. Needs $here and
# $WINEPREFIX; the caller's cleanup calls back_from_150_percent. Gives within, reg, settle and
# geometry.
within() { # name, low, high, actual: low <= actual <= high
    check "$1" "in $2..$3" "$( (($4 >= $2 && $4 <= $3)) && echo "in $2..$3" || echo "$4")"
}

wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
reg() { ALARM_WINE_TIMEOUT=60 "$here/wine_run.sh" reg "$@" >/dev/null 2>&1; }
# Every Wine process of the prefix has ended, and with them the server: the next one starts
# afresh on the display it is given and reads the resolution anew.
settle() { timeout 60 "$wineserver" -w; }

scratch=$(mktemp -d)
run=$scratch/run
mkdir "$run"
app=
desktop_key='HKCU\Control Panel\Desktop'
x11_key='HKCU\Software\Wine\X11 Driver'
had_pixels=$(reg query "$desktop_key" /v LogPixels && echo yes)

back_from_150_percent() {
    if [ -n "$had_pixels" ]; then
        reg add "$desktop_key" /v LogPixels /t REG_DWORD /d 96 /f
    else
        reg delete "$desktop_key" /v LogPixels /f
    fi
    reg delete "$x11_key" /v Decorated /f
    settle
    rm -rf "$scratch"
}

to_150_percent() { # exe, help file: copied into the scratch folder the program runs in
    settle
    reg add "$desktop_key" /v LogPixels /t REG_DWORD /d 144 /f
    reg add "$x11_key" /v Decorated /t REG_SZ /d N /f
    settle
    cp "$1" "$run/"
    cp "$2" "$run/HelpStr_01.txt"
}

geometry() { # window id: "x y width height" of the X window on the screen
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}'
}
