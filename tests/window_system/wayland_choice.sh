#!/usr/bin/env bash
# On a Wayland desktop that also offers XWayland, the program runs through XWayland, where its
# windows keep their places; a user who names a platform gets it. Runs a headless weston with
# XWayland of its own. Exits 77, counted as skipped, where that cannot be set up.
#   wayland_choice.sh PROGRAM
set -u
program=$(realpath "$1")
. "$(dirname "$0")/../support/scratch.sh"
. "$(dirname "$0")/../support/session_bus.sh"
command -v weston >/dev/null || skip "weston is not installed"
command -v Xwayland >/dev/null || skip "xwayland is not installed"
command -v xdotool >/dev/null || skip "xdotool is not installed"
ls /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    skip "Qt's Wayland platform (qt6-wayland) is not installed"

start_scratch wayland
chmod 700 "$work"

export XDG_RUNTIME_DIR=$work XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=alarm-wayland
unset QT_QPA_PLATFORM DISPLAY
no_session_bus
weston --backend=headless-backend.so --xwayland --socket="$WAYLAND_DISPLAY" --idle-time=0 \
    >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    grep -q "xserver listening on display" "$work/weston.log" && break
    sleep 0.05
done
display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log")
[ -n "$display" ] || skip "weston did not offer XWayland: $(tail -n 3 "$work/weston.log")"
export DISPLAY=$display

failed=0
# Both displays and no platform named: an X11 window appears, through XWayland.
(cd "$work" && exec "$program") 2>"$work/chosen.log" &
chosen=$!
pids+=("$chosen")
if ! timeout 20 xdotool search --sync --name "^Decode Errormessage" >/dev/null; then
    echo "FAILED: no X11 window through XWayland" >&2
    cat "$work/chosen.log" >&2
    failed=1
fi
kill "$chosen" 2>/dev/null
wait "$chosen" 2>/dev/null

# Named by the user: a native Wayland window, none on X11.
# The client's protocol log tells when its window is made on Wayland.
(cd "$work" && QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client exec "$program") 2>"$work/named.log" &
named=$!
pids+=("$named")
for _ in $(seq 400); do
    grep -q 'xdg_toplevel@[0-9]*\.set_title("Decode Errormessage' "$work/named.log" && break
    kill -0 "$named" 2>/dev/null || break
    sleep 0.05
done
if ! grep -q 'xdg_toplevel@[0-9]*\.set_title("Decode Errormessage' "$work/named.log"; then
    echo "FAILED: no Wayland window titled Decode Errormessage" >&2
    grep -v '^\[' "$work/named.log" >&2
    failed=1
elif ! kill -0 "$named" 2>/dev/null; then
    echo "FAILED: the program did not run on the Wayland platform it was given" >&2
    cat "$work/named.log" >&2
    failed=1
elif xdotool search --name "^Decode Errormessage" >/dev/null; then
    echo "FAILED: an X11 window although Wayland was named" >&2
    failed=1
fi

[ "$failed" -eq 0 ] && echo "The program chose XWayland itself and Wayland when named."
exit "$failed"
