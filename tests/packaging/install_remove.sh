#!/usr/bin/env bash
# Installs the packed .deb on this machine, starts the program from its menu entry under a
# virtual X server with a window manager and a session bus of its own, as a desktop session
# has them, checks its windows, closes it, purges the package and checks that the machine
# holds the same files as before and that the program wrote none. Whatever fails on the way,
# the package is purged and the X server and the bus stopped again.
# Needs root; reports itself skipped (77) without it, or when the package is installed already.
set -euo pipefail
dir=$1
. "$(dirname "$0")/../support/desktop.sh"
. "$(dirname "$0")/../support/session_bus.sh"
. "$(dirname "$0")/machine.sh"
claim_machine
deb=$(ls "$dir"/alarm-decoder_*.deb)

work=$(mktemp -d)
installed=0 app=''
cleanup() {
    [ -z "$app" ] || kill "$app" 2>/dev/null || true
    stop_session_bus
    stop_desktop
    [ "$installed" = 0 ] || dpkg --purge "$package" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

snapshot >"$work/before"

installed=1
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }
entry=$(dpkg -L "$package" | grep '^/usr/share/applications/.*\.desktop$')
# The watch's unit is installed, not enabled: nothing starts it until a site does.
dpkg -L "$package" | grep -qx /lib/systemd/system/alarm-decode-watch.service ||
    fail "the watch's unit is not installed"
! find /etc/systemd/system -name 'alarm-decode-watch*' | grep . || fail "the watch's unit is enabled"
desktop_key() { sed -n "s/^$1=//p" "$entry"; }

# The program's windows on the screen, its menus among them.
shown_windows() { xdotool search --onlyvisible --class '^alarm_decoder$' 2>/dev/null | wc -l; }
# Waits until one more of them shows than Before, as a menu opening; at most 10 s.
menu_open() {
    local before=$1
    for _ in $(seq 200); do
        [ "$(shown_windows)" -gt "$before" ] && return 0
        sleep 0.05
    done
    return 1
}
if dpkg -L "$package" | grep '^/usr/share/man/man1/alarm_decoder\.1\.gz$' >/dev/null; then
    [ "$(man -w alarm_decoder)" = /usr/share/man/man1/alarm_decoder.1.gz ] ||
        fail "man does not find the installed page"
fi

start_desktop "$work/desktop" || fail "no virtual desktop to start the program on"
# The bus and the services it starts keep their files in a folder of their own.
start_session_bus "$work/session" || fail "no session bus to start the program with"

# Started as a desktop starts a menu entry: in its Path, with its Exec, in a fresh session.
home=$work/home runtime=$work/runtime
mkdir -p "$home" && mkdir -m 700 "$runtime"
(cd "$(desktop_key Path)" && exec env -i HOME="$home" XDG_RUNTIME_DIR="$runtime" DISPLAY="$DISPLAY" \
    DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" PATH=/usr/local/bin:/usr/bin:/bin \
    LANG=C.UTF-8 $(desktop_key Exec)) &
app=$!
main=$(timeout 30 xdotool search --sync --name '^Decode Errormessage') ||
    fail "the decode window did not appear"
# What it writes below is checked with the session bus in use, not merely at hand.
for _ in $(seq 100); do on_session_bus "$app" && break; sleep 0.1; done
on_session_bus "$app" || fail "the program did not connect to the session bus"

# Docks group a program's windows under its menu entry by the windows' class.
wm_class=$(xprop -id "$main" -notype WM_CLASS)
wanted=$(desktop_key StartupWMClass)
[ "$wm_class" = "WM_CLASS = \"$wanted\", \"$wanted\"" ] ||
    fail "the window's $wm_class does not match StartupWMClass=$wanted"
# Qt stops before 256 pixels, which would pass the largest window property X11 takes at once;
# docks draw large icons from the icon theme instead.
icons=$(xprop -id "$main" -notype _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
[ "$icons" = "Icon (16 x 16) Icon (24 x 24) Icon (32 x 32) Icon (48 x 48) Icon (64 x 64) Icon (128 x 128) " ] ||
    fail "the window offers the icon sizes: $icons"

# Help, then Ostrel Help finds the help file in the folder the menu entry started it in.
caption=$(head -n 1 "$(desktop_key Path)/HelpStr_01.txt" | tr -d '\r')
before=$(shown_windows)
xdotool windowactivate --sync "$main" key alt+h
menu_open "$before" || fail "the Help menu did not open"
xdotool key o
help=$(timeout 10 xdotool search --sync --name "^$caption\$") ||
    fail "the help window '$caption' did not appear"
[ "$(xprop -id "$help" -notype WM_CLASS)" = "$wm_class" ] || fail "the help window's class differs"

before=$(shown_windows)
xdotool windowactivate --sync "$main" key alt+f
menu_open "$before" || fail "the File menu did not open"
xdotool key e
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "File, then Exit did not end the program"
wait "$app" || fail "the program ended with exit code $?"
app=''

written=$(find "$home" "$runtime" -mindepth 1)
[ -z "$written" ] || fail "the program wrote files: $written"

dpkg --purge "$package" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --purge failed"; }
installed=0
snapshot >"$work/after"
diff "$work/before" "$work/after" >&2 || fail "installing and removing the package changed these files"
echo "install, start from the menu entry and remove ok: $(basename "$deb")"
