#!/usr/bin/env bash
# cmake --install keeps a site's help file: installed into an empty folder, the help file is
# the sample; edited, and installed again, the edit stays and the program is installed anew.
#   cmake_install.sh BUILD_DIR HELP_FILE_PATH
set -euo pipefail
build_dir=$1 help=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root log=$work/install.log
install_into() {
    DESTDIR=$root cmake --install "$build_dir" >"$log" 2>&1 ||
        { cat "$log" >&2; fail "cmake --install failed"; }
}

install_into
[ -f "$root$help" ] || fail "no help file at $help"
sample=$(cat "$root$help")
printf 'E005: The site'\''s own meaning\r\n' >>"$root$help"
edited=$(cat "$root$help")
program=$(find "$root" -type f -name alarm_decoder)
[ -n "$program" ] || fail "the program is not installed"
rm "$program"
install_into
[ "$(cat "$root$help")" = "$edited" ] || fail "a second install replaced the edited help file"
[ "$edited" != "$sample" ] || fail "the edit did not change the file"
[ -x "$program" ] || fail "the second install did not install the program"
grep -qF "Kept: $root$help" "$log" || fail "the install does not say it kept the help file"
echo "cmake --install keeps the edited $help"
