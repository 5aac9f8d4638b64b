#!/usr/bin/env bash
# Packs the build with cpack and checks the .deb: its files, its stated dependencies, and a
# menu entry that starts the program in the folder holding the help file.
set -euo pipefail
build_dir=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack -G DEB -B "$out" --config "$build_dir/CPackConfig.cmake" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$out"/alarm-decoder_*.deb)
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for wanted in ./usr/bin/alarm_decoder ./usr/share/alarm-decoder/HelpStr_01.txt \
    ./usr/share/applications/alarm-decoder.desktop \
    ./usr/share/icons/hicolor/32x32/apps/alarm-decoder.xpm \
    ./usr/share/icons/hicolor/64x64/apps/alarm-decoder.xpm; do
    grep -qx -- "$wanted" <<<"$files" || fail "$wanted missing from the package"
done

depends=$(dpkg-deb -f "$deb" Depends)
for wanted in libqt6widgets6 libqt6printsupport6 qt6-qpa-plugins fonts-dejavu-extra fonts-liberation2; do
    grep -q "\b$wanted\b" <<<"$depends" || fail "Depends lacks $wanted: $depends"
done

dpkg-deb -x "$deb" "$out/root"
entry="$out/root/usr/share/applications/alarm-decoder.desktop"
desktop-file-validate "$entry" || fail "the menu entry is not valid"
path=$(sed -n 's/^Path=//p' "$entry")
[ -f "$out/root$path/HelpStr_01.txt" ] || fail "the menu entry starts in $path, which holds no help file"
[ "$(sed -n 's/^Exec=//p' "$entry")" = alarm_decoder ] || fail "Exec is not the installed program"
echo "package ok: $(basename "$deb")"
