#!/usr/bin/env bash
# Signs Windows files (the program, the MSI) in place with osslsigncode (Authenticode, SHA-256):
# the certificate, with the chain up to its authority when it has one, in the PEM file
# ALARM_DECODER_SIGN_CERT, its private key in ALARM_DECODER_SIGN_KEY (PEM; when it is
# encrypted, its pass phrase in the file ALARM_DECODER_SIGN_PASS_FILE). When
# ALARM_DECODER_SIGN_TIMESTAMP_URL names an RFC 3161 time-stamping service, the signature is
# time-stamped, so it stays valid after the certificate expires.
# Usage: sign.sh FILE...
set -euo pipefail
: "${ALARM_DECODER_SIGN_CERT:?the signing certificate, a PEM file}"
: "${ALARM_DECODER_SIGN_KEY:?its private key, a PEM file}"
options=(-h sha256 -certs "$ALARM_DECODER_SIGN_CERT" -key "$ALARM_DECODER_SIGN_KEY"
    -n "Alarm Decoder" -i https://alarm-decoder.example.org/)
[ -z "${ALARM_DECODER_SIGN_PASS_FILE:-}" ] || options+=(-readpass "$ALARM_DECODER_SIGN_PASS_FILE")
[ -z "${ALARM_DECODER_SIGN_TIMESTAMP_URL:-}" ] || options+=(-ts "$ALARM_DECODER_SIGN_TIMESTAMP_URL")
for file in "$@"; do
    rm -f "$file.signed"
    if ! osslsigncode sign "${options[@]}" -in "$file" -out "$file.signed" >"$file.sign.log" 2>&1
    then
        cat "$file.sign.log" >&2
        rm -f "$file.signed" "$file.sign.log"
        echo "sign.sh: could not sign $file" >&2
        exit 1
    fi
    mv "$file.signed" "$file"
    rm -f "$file.sign.log"
done
