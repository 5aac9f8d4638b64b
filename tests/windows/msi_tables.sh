#!/usr/bin/env bash
# Reads the MSI back on Linux with msitools, as Windows Installer will read it: the product's
# properties, the fixed UpgradeCode, the product code a rebuild and a new version get, the
# shortcut, the Add/Remove Programs icon, the files it holds, its platform. One line per check,
# then "windows_msi_tables: N passed, M failed".
# Usage: msi_tables.sh BUILD_DIR (packaged by packaging/windows/pack.sh, as script/windows does)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/checks.sh" windows_msi_tables
. "$here/packaged.sh" "$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The UpgradeCode of every version ever released: a package with another one would install
# beside them instead of replacing them.
upgrade_code="{9E84B31D-B44C-43D8-8683-386DFF38892D}"

table() { # msi, table: its rows without the three header lines
    # Binary columns go to files in a folder named after the table, in the current one.
    (cd "$scratch" && msiinfo export "$1" "$2") | tr -d '\r' | tail -n +4
}
property() { # msi, name
    table "$1" Property | awk -F'\t' -v name="$2" '$1 == name { print $2 }'
}
summary() { # msi, field
    msiinfo suminfo "$1" | sed -n "s/^$2: //p"
}

check "ProductVersion is the project's version" "$version" "$(property "$msi" ProductVersion)"
check "ProductName" "Alarm Decoder" "$(property "$msi" ProductName)"
check "Manufacturer, the program's CompanyName" "Alarm Decoder developers" \
    "$(property "$msi" Manufacturer)"
check "UpgradeCode" "$upgrade_code" "$(property "$msi" UpgradeCode)"
check "installed per machine" 1 "$(property "$msi" ALLUSERS)"
check "platform and language" "x64;1033" "$(summary "$msi" Template)"
check "Add/Remove Programs icon" alarm_decoder.ico "$(property "$msi" ARPPRODUCTICON)"
check "the icon is in the Icon table" "alarm_decoder.ico	Icon.alarm_decoder.ico" \
    "$(table "$msi" Icon)"
msiinfo extract "$msi" Icon.alarm_decoder.ico >"$scratch/icon.ico"
check "the icon is the program's" yes "$(cmp -s "$scratch/icon.ico" "$icon" && echo yes)"
for link in ARPURLINFOABOUT ARPHELPLINK; do
    check "$link is a web address" yes \
        "$([[ $(property "$msi" $link) == https://*.* ]] && echo yes)"
done
check "no Modify button: nothing to choose" 1 "$(property "$msi" ARPNOMODIFY)"

check "installs into Program Files\\Alarm Decoder" "INSTALLFOLDER	ProgramFiles64Folder	Alarm Decoder" \
    "$(table "$msi" Directory | grep '^INSTALLFOLDER')"
check "every component 64-bit, its file the key" "HelpFile 256 HelpStr_01.txt
Licence 256 Licence.txt
Program 256 alarm_decoder.exe
ReadMe 256 Read_Me.txt" "$(table "$msi" Component | awk -F'\t' '$1 != "RememberFolder" { print $1, $4, $6 }' | sort)"
# An administrator's folder is written to the registry and read back by the next install.
check "the install folder remembered" "HKLM 64-bit|Software\Alarm Decoder|InstallFolder|[INSTALLFOLDER]" \
    "$(table "$msi" Registry | awk -F'\t' -v OFS='|' '$6 == "RememberFolder" && $2 == 2 { print "HKLM 64-bit", $3, $4, $5 }')"
check "and read back" "INSTALLFOLDER|Software\Alarm Decoder|InstallFolder|18" \
    "$(table "$msi" AppSearch | cut -f1)|$(table "$msi" RegLocator | awk -F'\t' -v OFS='|' '{ print $3, $4, $5 }')"
# Not advertised: the target is the file itself, the working directory the install folder.
check "Start-menu shortcut" "ProgramMenuFolder|Alarm Decoder|[#alarm_decoder.exe]|alarm_decoder.ico|INSTALLFOLDER" \
    "$(table "$msi" Shortcut | awk -F'\t' -v OFS='|' '{ print $2, $3, $5, $9, $12 }')"
check "a newer installed version refuses the older" \
    "NOT WIX_DOWNGRADE_DETECTED	A newer version of Alarm Decoder is already installed. To install this older version, uninstall the newer one first." \
    "$(table "$msi" LaunchCondition)"

# The files it holds are the packaged ones, byte for byte.
msiextract -C "$scratch/files" "$msi" >/dev/null
check "files held" "Alarm Decoder/HelpStr_01.txt
Alarm Decoder/Licence.txt
Alarm Decoder/Read_Me.txt
Alarm Decoder/alarm_decoder.exe" "$(cd "$scratch/files" && find . -type f | sed 's|^\./||' | sort)"
for file in alarm_decoder.exe HelpStr_01.txt Read_Me.txt Licence.txt; do
    check "$file is the packaged one" yes \
        "$(cmp -s "$scratch/files/Alarm Decoder/$file" "$stage/$file" && echo yes)"
done

# Built again: the same product, a new package. A new version: a new product, the same
# UpgradeCode.
"$here/../../packaging/windows/make-msi.sh" "$stage" "$version" "$icon" "$scratch/again.msi"
next=$(next_version "$version")
"$here/../../packaging/windows/make-msi.sh" "$stage" "$next" "$icon" "$scratch/next.msi"
product_code=$(property "$msi" ProductCode)
check "rebuilt: same UpgradeCode" "$upgrade_code" "$(property "$scratch/again.msi" UpgradeCode)"
check "rebuilt: same ProductCode" "$product_code" "$(property "$scratch/again.msi" ProductCode)"
check "rebuilt: a new package code" yes \
    "$([ "$(summary "$msi" "Revision number (UUID)")" != "$(summary "$scratch/again.msi" "Revision number (UUID)")" ] && echo yes)"
check "version $next: same UpgradeCode" "$upgrade_code" "$(property "$scratch/next.msi" UpgradeCode)"
check "version $next: its version" "$next" "$(property "$scratch/next.msi" ProductVersion)"
check "version $next: a new ProductCode" yes \
    "$([[ $(property "$scratch/next.msi" ProductCode) =~ ^\{[0-9A-F-]{36}\}$ && $(property "$scratch/next.msi" ProductCode) != "$product_code" ]] && echo yes)"
finish
