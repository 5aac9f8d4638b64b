#!/usr/bin/env bash
# Builds the MSI with wixl from alarm-decoder.wxs and an installed copy of the program
# (pack.sh makes it; the tests build one of a higher version from the same copy).
# Usage: make-msi.sh STAGE_DIR VERSION ICON OUTPUT.msi
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
stage=$1 version=$2 icon=$3 output=$4
wxs=$here/alarm-decoder.wxs
upgrade_code=$(sed -n 's/.*UpgradeCode="{\([^"}]*\)}".*/\1/p' "$wxs")
# One product code per version, derived from it: a package rebuilt at the same version is the
# same product, which Windows refuses to install a second time beside itself. wixl ignores
# AllowSameVersionUpgrades, and a random code would let two entries of one version appear.
product_code=$(python3 -c 'import sys, uuid
print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' "$upgrade_code" "$version")
output=$(cd "$(dirname "$output")" && pwd)/$(basename "$output")
icon=$(realpath --relative-to="$stage" "$icon")
# -a x64: without it the package is marked for 32-bit Intel.
cd "$stage"
wixl -a x64 -D Version="$version" -D ProductCode="{$product_code}" -D Icon="$icon" \
    -o "$output" "$wxs"
