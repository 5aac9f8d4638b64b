# Sourced by the scripts that start the program: the D-Bus session bus it sees, so that a
# test's result does not depend on which of the desktop's D-Bus packages a machine has. With no
# session bus set, libdbus starts one itself where dbus-x11 is installed (writing under
# ~/.dbus and leaving a daemon behind), and Qt asks for one for its accessibility bridge.
#
# no_session_bus: an address that reaches no bus and starts none; the program needs none.
# start_session_bus FOLDER: a private session bus, as a desktop session has, listening in
# FOLDER, which is also the home and runtime folder of the bus and the services it starts, so
# that what they write is told apart from what the program writes; exports its address. Says
# what failed and returns 1 when it does not start. stop_session_bus stops the bus and every
# service it started. on_session_bus PID: whether that process is connected to the bus.

session_bus_pid=

no_session_bus() {
    export DBUS_SESSION_BUS_ADDRESS=disabled:
    unset DBUS_SESSION_BUS_PID DBUS_SESSION_BUS_WINDOWID AT_SPI_BUS_ADDRESS
}

start_session_bus() {
    local folder=$1
    mkdir -p "$folder" && chmod 700 "$folder"
    if ! command -v dbus-daemon >/dev/null; then
        echo "dbus-daemon is not installed" >&2
        return 1
    fi
    # The daemon forks into a process group of its own, which its services join.
    env -i HOME="$folder" XDG_RUNTIME_DIR="$folder" PATH=/usr/bin:/bin ${DISPLAY:+DISPLAY=$DISPLAY} \
        dbus-daemon --session --fork --address="unix:dir=$folder" \
        --print-address=3 --print-pid=4 3>"$folder/address" 4>"$folder/pid" 2>"$folder/bus.log" ||
        { cat "$folder/bus.log" >&2; echo "the session bus did not start" >&2; return 1; }
    session_bus_pid=$(cat "$folder/pid")
    DBUS_SESSION_BUS_ADDRESS=$(cat "$folder/address")
    export DBUS_SESSION_BUS_ADDRESS
    unset DBUS_SESSION_BUS_PID DBUS_SESSION_BUS_WINDOWID AT_SPI_BUS_ADDRESS
}

stop_session_bus() {
    [ -z "$session_bus_pid" ] || kill -- "-$session_bus_pid" 2>/dev/null || true
    session_bus_pid=
}

# Whether the process PID holds a connection to the bus.
on_session_bus() {
    local name
    for name in $(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames | sed -n 's/^ *string "\(:[0-9.]*\)"$/\1/p'); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
            grep -x " *uint32 $1" >/dev/null && return 0
    done
    return 1
}
