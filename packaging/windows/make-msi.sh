#!/usr/bin/env bash
# Builds the MSI with wixl from alarm-decoder.wxs and an installed copy of the program
# (pack.sh makes it; the tests build one of a higher version from the same copy). ACTIONS is
# the installer's custom action, a DLL the build makes (Help_File_State.cpp).
# Usage: make-msi.sh STAGE_DIR VERSION ICON ACTIONS OUTPUT.msi
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
stage=$1 version=$2 icon=$3 actions=$4 output=$5
wxs=$here/alarm-decoder.wxs
upgrade_code=$(sed -n 's/.*UpgradeCode="{\([^"}]*\)}".*/\1/p' "$wxs")
# One product code per version, derived from it: a package rebuilt at the same version is the
# same product, which Windows refuses to install a second time beside itself. wixl ignores
# AllowSameVersionUpgrades, and a random code would let two entries of one version appear.
product_code=$(python3 -c 'import sys, uuid
print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' "$upgrade_code" "$version")
output=$(cd "$(dirname "$output")" && pwd)/$(basename "$output")
icon=$(realpath --relative-to="$stage" "$icon")
actions=$(realpath --relative-to="$stage" "$actions")
cd "$stage"
# The Licences folder holds what the build's notices.py found: its files, whatever they are,
# go in as one component each (a GUID from each path), in the group the feature names.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
find ./Licences -type f | sort | wixl-heat --directory-ref INSTALLFOLDER \
    --component-group Licences --var var.Stage -p ./ --win64 >"$scratch/licences.wxs"
# -a x64: without it the package is marked for 32-bit Intel.
wixl -a x64 -D Version="$version" -D ProductCode="{$product_code}" -D Icon="$icon" \
    -D Actions="$actions" -D Stage=. -D Win64=yes -o "$output" "$wxs" "$scratch/licences.wxs"

# What wixl cannot say (alarm-decoder.wxs tells why): the site's help file is installed only
# while the site has none of its own, then always (a version wins over a file without one), and
# removed at uninstall only while it is the sample. And the install folder at the end of the
# system PATH while the terminal program is installed ("=-*": set at install, removed at
# uninstall, the system's variable; "[~];" after what it held). And the watch service
# restarted by the service manager when its program crashes (10 s, then 60 s, the count reset
# after a day), as systemd's Restart=on-failure does; a watch that stops with an exit code
# (a controller file that names no controller) is not.
msibuild "$output" \
    -q "CREATE TABLE \`Environment\` (\`Environment\` CHAR(72) NOT NULL,
        \`Name\` CHAR(255) NOT NULL LOCALIZABLE, \`Value\` CHAR(255) LOCALIZABLE,
        \`Component_\` CHAR(72) NOT NULL PRIMARY KEY \`Environment\`)" \
    -q "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`)
        VALUES ('TerminalOnPath', '=-*PATH', '[~];[INSTALLFOLDER]', 'Terminal')" \
    -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`)
        VALUES ('RemoveEnvironmentStrings', 3300)" \
    -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`)
        VALUES ('WriteEnvironmentStrings', 5200)" \
    -q "CREATE TABLE \`MsiServiceConfigFailureActions\` (\`MsiServiceConfigFailureActions\` CHAR(72) NOT NULL,
        \`Name\` CHAR(255) NOT NULL LOCALIZABLE, \`Event\` SHORT NOT NULL, \`ResetPeriod\` LONG,
        \`RebootMessage\` CHAR(255) LOCALIZABLE, \`Command\` CHAR(255) LOCALIZABLE,
        \`Actions\` CHAR(255), \`DelayActions\` CHAR(255), \`Component_\` CHAR(72) NOT NULL
        PRIMARY KEY \`MsiServiceConfigFailureActions\`)" \
    -q "INSERT INTO \`MsiServiceConfigFailureActions\` (\`MsiServiceConfigFailureActions\`, \`Name\`,
        \`Event\`, \`ResetPeriod\`, \`Actions\`, \`DelayActions\`, \`Component_\`)
        VALUES ('WatchServiceRestart', 'alarm-decode-watch', 5, 86400, '1[~]1[~]1',
        '10000[~]60000[~]60000', 'Terminal')" \
    -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Condition\`, \`Sequence\`)
        VALUES ('MsiConfigureServices', 'VersionNT >= 600', 5850)" \
    -q "UPDATE \`Component\` SET \`Condition\` = 'NOT HelpEdited' WHERE \`Component\` = 'HelpFile'" \
    -q "UPDATE \`File\` SET \`Version\` = '65535.0.0.0' WHERE \`File\` = 'HelpStr_01.txt'" \
    -q "INSERT INTO \`RemoveFile\` (\`FileKey\`, \`Component_\`, \`FileName\`, \`DirProperty\`, \`InstallMode\`)
        VALUES ('UneditedHelpFile', 'HelpFolder', 'HelpStr_01.txt', 'UneditedHelpFolder', 2)"
