#!/usr/bin/env bash
# Packs a Windows build (script/windows calls it): installs it, stripped, into
# OUT_DIR/package/stage, signs the programs there and the MSI's custom action beside it when
# ALARM_DECODER_SIGN_CERT and ALARM_DECODER_SIGN_KEY are set (sign.sh), makes the zip and the
# MSI in OUT_DIR from that one copy and signs the MSI. Prints where both are. OUT_DIR is the
# build folder unless given.
# Usage: pack.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
out=$(mkdir -p "${2:-$build}" && cd "${2:-$build}" && pwd)
. "$build/windows-package.env"
stage=$out/package/stage
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" --strip >/dev/null
cp "$actions" "$out/package/msi_actions.dll"
actions=$out/package/msi_actions.dll

if [ -n "${ALARM_DECODER_SIGN_CERT:-}${ALARM_DECODER_SIGN_KEY:-}" ]; then
    # Both or neither: half a configuration must not give an unsigned release.
    "$here/sign.sh" "$stage/alarm_decoder.exe" "$stage/alarm_decode.exe" "$actions"
    signed=yes
else
    echo "Unsigned: ALARM_DECODER_SIGN_CERT and ALARM_DECODER_SIGN_KEY are not set."
    signed=no
fi

rm -f "$out"/alarm-decoder-*-win64.zip "$out"/alarm-decoder-*-x64.msi
(cd "$build" && cpack -G ZIP -B "$out" -D "CPACK_INSTALLED_DIRECTORIES=$stage;." >/dev/null)
rm -rf "$out/_CPack_Packages"
msi=$out/alarm-decoder-$version-x64.msi
"$here/make-msi.sh" "$stage" "$version" "$icon" "$actions" "$msi"
[ "$signed" = no ] || "$here/sign.sh" "$msi"
echo "Windows zip: $(ls "$out"/alarm-decoder-*-win64.zip)"
echo "Windows installer: $msi"
