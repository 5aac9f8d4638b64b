#!/usr/bin/env bash
# Packs a build as a release is packed and signed (packaging/windows/pack.sh), into a temp
# folder, with a throwaway self-signed code-signing certificate made here. Checks that
# osslsigncode verifies the program and the MSI against that certificate, but not against
# another one, nor a copy with one byte changed; that the zip and the MSI hold the one signed
# program, and the MSI a signed custom action; that without a certificate all are unsigned and
# pack.sh says so in one line; and that a certificate without its key is refused. One line per
# check, then "windows_signing: N passed, M failed".
# Usage: signing.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
pack=$here/../../packaging/windows/pack.sh
. "$here/checks.sh" windows_signing
. "$build/windows-package.env"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unset ALARM_DECODER_SIGN_CERT ALARM_DECODER_SIGN_KEY ALARM_DECODER_SIGN_PASS_FILE \
    ALARM_DECODER_SIGN_TIMESTAMP_URL

certificate() { # folder, common name: a self-signed code-signing certificate and its key
    mkdir -p "$1"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$2" \
        -keyout "$1/key.pem" -out "$1/cert.pem" \
        -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
        -addext "basicConstraints=critical,CA:FALSE" 2>"$1/openssl.log"
}
verifies() { # certificate, file
    osslsigncode verify -CAfile "$1" -in "$2" >"$scratch/verify.log" 2>&1 && echo yes || echo no
}
one_byte_changed() { # file, copy: the copy with the byte in the middle of the file changed
    cp "$1" "$2"
    local middle=$(($(stat -c %s "$1") / 2))
    local byte
    byte=$(od -An -tu1 -j "$middle" -N1 "$1" | tr -d ' ')
    printf "\\$(printf %03o $((byte ^ 1)))" | dd of="$2" bs=1 seek="$middle" conv=notrunc status=none
}
unsigned_exe() { # program: yes when its certificate table is empty
    /usr/bin/python3 -c 'import pefile, sys
pe = pefile.PE(sys.argv[1], fast_load=True)
security = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
print("yes" if security.Size == 0 else "no")' "$1"
}
# Its name begins with a control character.
signature_streams() { msiinfo streams "$1" | grep -c 'DigitalSignature$'; }

certificate "$scratch/ours" "Alarm Decoder test signing"
certificate "$scratch/other" "Someone else"
check "throwaway certificates made" yes \
    "$([ -s "$scratch/ours/cert.pem" ] && [ -s "$scratch/other/cert.pem" ] && echo yes)"

signed=$scratch/signed
ALARM_DECODER_SIGN_CERT=$scratch/ours/cert.pem ALARM_DECODER_SIGN_KEY=$scratch/ours/key.pem \
    "$pack" "$build" "$signed" >"$scratch/signed.log" 2>&1
check "packing signed" 0 $?
check "no 'Unsigned' line when signed" 0 "$(grep -c Unsigned "$scratch/signed.log")"
exe=$signed/package/stage/alarm_decoder.exe
msi=$signed/alarm-decoder-$version-x64.msi
zip=$signed/alarm-decoder-$version-win64.zip
check "the program verifies against its certificate" yes "$(verifies "$scratch/ours/cert.pem" "$exe")"
check "the MSI verifies against its certificate" yes "$(verifies "$scratch/ours/cert.pem" "$msi")"
check "the program does not verify against another certificate" no \
    "$(verifies "$scratch/other/cert.pem" "$exe")"
check "the MSI does not verify against another certificate" no \
    "$(verifies "$scratch/other/cert.pem" "$msi")"
"$here/exe_resources.py" --name "signed program" --signed "$exe" "$version" "$icon" \
    >"$scratch/resources.log"
check "the signed program keeps its resources and holds one signature" 0 $?
sed 's/^/    /' "$scratch/resources.log" | grep -v "^    PASS"

one_byte_changed "$exe" "$scratch/changed.exe"
one_byte_changed "$msi" "$scratch/changed.msi"
for file in changed.exe changed.msi; do
    check "$file, one byte changed, fails" no "$(verifies "$scratch/ours/cert.pem" "$scratch/$file")"
    check "$file fails on its digest" yes "$(grep -q MISMATCH "$scratch/verify.log" && echo yes)"
done

# The zip and the MSI hold the signed programs, the one copy of each.
terminal=$signed/package/stage/alarm_decode.exe
check "the terminal program verifies against the certificate" yes \
    "$(verifies "$scratch/ours/cert.pem" "$terminal")"
msiextract -C "$scratch/msi-files" "$msi" >/dev/null
for program in "$exe" "$terminal"; do
    name=$(basename "$program")
    unzip -p "$zip" "alarm-decoder-$version-win64/$name" >"$scratch/zip.exe"
    check "the zip holds the signed $name" yes "$(cmp -s "$scratch/zip.exe" "$program" && echo yes)"
    check "the MSI holds the signed $name" yes \
        "$(cmp -s "$scratch/msi-files/Alarm Decoder/$name" "$program" && echo yes)"
done
# The code the installer itself runs (its custom action) is signed as well.
(cd "$scratch" && msiinfo extract "$msi" Binary.HelpFileState >actions.dll)
check "the MSI's custom action verifies against the certificate" yes \
    "$(verifies "$scratch/ours/cert.pem" "$scratch/actions.dll")"

unsigned=$scratch/unsigned
"$pack" "$build" "$unsigned" >"$scratch/unsigned.log" 2>&1
check "packing unsigned" 0 $?
check "says so in one line" "Unsigned: ALARM_DECODER_SIGN_CERT and ALARM_DECODER_SIGN_KEY are not set." \
    "$(grep -v '^Windows ' "$scratch/unsigned.log")"
check "the program is unsigned" yes "$(unsigned_exe "$unsigned/package/stage/alarm_decoder.exe")"
check "the terminal program is unsigned" yes \
    "$(unsigned_exe "$unsigned/package/stage/alarm_decode.exe")"
check "the custom action is unsigned" yes "$(unsigned_exe "$unsigned/package/msi_actions.dll")"
check "the MSI is unsigned" 0 "$(signature_streams "$unsigned/alarm-decoder-$version-x64.msi")"
check "the signed MSI has its signature stream" 1 "$(signature_streams "$msi")"

ALARM_DECODER_SIGN_CERT=$scratch/ours/cert.pem "$pack" "$build" "$scratch/half" \
    >"$scratch/half.log" 2>&1
check "a certificate without its key is refused" yes "$([ $? -ne 0 ] && echo yes)"
check "and nothing is packed" "" "$(ls "$scratch/half" | grep -E '\.(zip|msi)$')"
finish
