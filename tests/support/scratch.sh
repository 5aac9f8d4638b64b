# Sourced by the test wrappers: skipping, and a scratch folder ($work) whose background
# processes (their ids appended to $pids) are stopped and which is removed on exit.

skip() {
    echo "SKIPPED: $*" >&2
    exit 77
}

start_scratch() {
    work=$(mktemp -d "/tmp/alarm-$1.XXXXXX")
    pids=()
    trap end_scratch EXIT
}

end_scratch() {
    ! declare -F stop_desktop >/dev/null || stop_desktop
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
