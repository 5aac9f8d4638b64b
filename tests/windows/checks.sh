# Sourced by the Windows package tests with the suite's name: check NAME EXPECTED ACTUAL prints
# one PASS or FAIL line; finish prints "<suite>: N passed, M failed", which script/windows-test
# counts, and exits with the number failed.
suite=$1
passed=0
failed=0
check() {
    if [ "$2" == "$3" ]; then
        echo "PASS $1"
        passed=$((passed + 1))
    else
        echo "FAIL $1: expected [$2], got [$3]"
        failed=$((failed + 1))
    fi
}
finish() {
    echo "$suite: $passed passed, $failed failed"
    exit $((failed > 100 ? 100 : failed))
}
# The version after VERSION, as a fix release would have it: 3.4 gives 3.4.1, 3.4.1 gives 3.4.2.
next_version() {
    local -a parts
    IFS=. read -r -a parts <<<"$1"
    while [ ${#parts[@]} -lt 3 ]; do parts+=(0); done
    parts[2]=$((parts[2] + 1))
    (IFS=.; echo "${parts[*]:0:3}")
}
