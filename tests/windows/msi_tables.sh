#!/usr/bin/env bash
# Reads the MSI back on Linux with msitools, as Windows Installer will read it: the product's
# properties, the fixed UpgradeCode, the product code a rebuild and a new version get, the
# shortcut, the Add/Remove Programs icon, the site's help file and what keeps an edited one,
# the watch service,
# the files it holds, its platform. One line per check, then
# "windows_msi_tables: N passed, M failed".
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
check "the site's help file into ProgramData\\Alarm Decoder" "HELPFOLDER	CommonAppDataFolder	Alarm Decoder" \
    "$(table "$msi" Directory | grep '^HELPFOLDER')"
# Every component 64-bit; the program's own with their files as key paths. The Licences
# folder's (as many as notices.py wrote files) too.
check "components: 64-bit, conditions, key paths" "ControllerSample|256||Sample_Controller.ini|
HelpFile|256|NOT HelpEdited|HelpStr_01.txt|
HelpFolder|256|||
HelpSample|256||Sample_HelpStr_01.txt|
Licence|256||Licence.txt|
Program|256||alarm_decoder.exe|
ReadMe|256||Read_Me.txt|
Terminal|256||alarm_decode.exe|" \
    "$(table "$msi" Component | awk -F'\t' -v OFS='|' '$1 !~ /^(RememberFolder|cmp)/ { print $1, $4, $5, $6 "|" }' | sort)"
licence_files=$(cd "$stage/Licences" && ls | wc -l)
check "one component for each file of Licences" "$licence_files" \
    "$(table "$msi" Component | awk -F'\t' '$1 ~ /^cmp/ && $4 == 256' | wc -l)"
# Unmanaged: installed, never removed with its component (alarm-decoder.wxs).
check "the site's help file's component has no component code" "" \
    "$(table "$msi" Component | awk -F'\t' '$1 == "HelpFile" { print $2 }')"
check "and its file a version, so that it is written whenever installed" "65535.0.0.0" \
    "$(table "$msi" File | awk -F'\t' '$1 == "HelpStr_01.txt" { print $5 }')"
check "removal takes it only by the folder named while it is unedited" \
    "UneditedHelpFile|HelpFolder|HelpStr_01.txt|UneditedHelpFolder|2" \
    "$(table "$msi" RemoveFile | awk -F'\t' -v OFS='|' '{ print $1, $2, $3, $4, $5 }')"
check "the custom actions that tell" "SetHelpFile|51|HelpFile|[CommonAppDataFolder]Alarm Decoder\\HelpStr_01.txt
SetHelpSample|51|HelpSample|[INSTALLFOLDER]Sample\\HelpStr_01.txt
HelpFileState|1|HelpFileState|Help_File_State
SetUneditedHelpFolder|51|UneditedHelpFolder|[HELPFOLDER]" \
    "$(table "$msi" CustomAction | awk -F'\t' -v OFS='|' '{ print $1, $2, $3, $4 }')"
# After AppSearch, which finds the installed version, and before CostFinalize, which decides
# the components by their conditions.
check "in this order" "AppSearch||50 SetHelpFile||51 SetHelpSample|INSTALLFOLDER|52 HelpFileState||53 CostFinalize||1000 SetUneditedHelpFolder|NOT HelpEdited|1001" \
    "$(table "$msi" InstallExecuteSequence | awk -F'\t' -v OFS='|' '$1 ~ /^(AppSearch|CostFinalize|SetHelp|HelpFileState|SetUnedited)/ { print $1, $2, $3 }' | sort -t'|' -k3 -n | xargs)"
(cd "$scratch" && msiinfo extract "$msi" Binary.HelpFileState >HelpFileState.dll)
check "the custom action is the build's" yes "$(cmp -s "$scratch/HelpFileState.dll" "$actions" && echo yes)"
# The terminal program's folder at the end of the system PATH while it is installed, and the
# actions that write and remove it in their standard places.
check "the install folder on the system PATH" "TerminalOnPath|=-*PATH|[~];[INSTALLFOLDER]|Terminal" \
    "$(table "$msi" Environment | awk -F'\t' -v OFS='|' '{ print $1, $2, $3, $4 }')"
check "written and removed" "RemoveEnvironmentStrings|3300 WriteEnvironmentStrings|5200" \
    "$(table "$msi" InstallExecuteSequence | awk -F'\t' -v OFS='|' '$1 ~ /EnvironmentStrings$/ { print $1, $3 }' | sort | xargs)"
# The watch service: the terminal program's, a manual start as Local Service, watching the
# site's files in ProgramData; stopped before an install or removal changes the program,
# removed with it, restarted after a crash.
check "the watch service" "alarm-decode-watch|Alarm Decoder Watch|16|3|1|NT AUTHORITY\LocalService||--service --watch --controller \"[HELPFOLDER]Controller.ini\" --history \"[HELPFOLDER]history.sqlite\" --help-file \"[HELPFOLDER]HelpStr_01.txt\"|Terminal" \
    "$(table "$msi" ServiceInstall | awk -F'\t' -v OFS='|' '{ print $2, $3, $4, $5, $6, $9, $10, $11, $12 }')"
check "stopped at install and removal, removed at removal" "alarm-decode-watch|162|1|Terminal" \
    "$(table "$msi" ServiceControl | awk -F'\t' -v OFS='|' '{ print $2, $3, $5, $6 }')"
check "restarted after a crash" "alarm-decode-watch|5|86400|1[~]1[~]1|10000[~]60000[~]60000|Terminal" \
    "$(table "$msi" MsiServiceConfigFailureActions | awk -F'\t' -v OFS='|' '{ print $2, $3, $4, $7, $8, $9 }')"
check "in the standard order" "StopServices|1900 DeleteServices|2000 InstallServices|5800 MsiConfigureServices|5850 StartServices|5900" \
    "$(table "$msi" InstallExecuteSequence | awk -F'\t' -v OFS='|' '$1 ~ /Services$/ { print $1, $3 }' | sort -t'|' -k2 -n | xargs)"
# An administrator's folder is written to the registry and read back by the next install.
check "the install folder remembered" "HKLM 64-bit|Software\Alarm Decoder|InstallFolder|[INSTALLFOLDER]" \
    "$(table "$msi" Registry | awk -F'\t' -v OFS='|' '$6 == "RememberFolder" && $2 == 2 { print "HKLM 64-bit", $3, $4, $5 }')"
check "and read back" "INSTALLFOLDER|Software\Alarm Decoder|InstallFolder|18" \
    "$(table "$msi" AppSearch | cut -f1)|$(table "$msi" RegLocator | awk -F'\t' -v OFS='|' '{ print $3, $4, $5 }')"
# Not advertised: the target is the file itself, the working directory the help file's folder.
check "Start-menu shortcut" "ProgramMenuFolder|Alarm Decoder|[#alarm_decoder.exe]|alarm_decoder.ico|HELPFOLDER" \
    "$(table "$msi" Shortcut | awk -F'\t' -v OFS='|' '{ print $2, $3, $5, $9, $12 }')"
check "a newer installed version refuses the older" \
    "NOT WIX_DOWNGRADE_DETECTED	A newer version of Alarm Decoder is already installed. To install this older version, uninstall the newer one first." \
    "$(table "$msi" LaunchCondition)"

# The files it holds are the packaged ones, byte for byte, the sample twice: in Sample and as
# the site's help file (msiextract leaves out the system folders, and so puts ProgramData's
# Alarm Decoder into Program Files' one; the folders are checked above).
msiextract -C "$scratch/files" "$msi" >/dev/null
expected=$( (cd "$stage" && find . -type f; echo ./Sample/HelpStr_01.txt) |
    sed 's|^\./|Alarm Decoder/|' | LC_ALL=C sort)
check "files held" "$expected" "$(cd "$scratch/files" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
while read -r file; do
    packaged=$stage/${file#Alarm Decoder/}
    [[ $file == */HelpStr_01.txt ]] && packaged=$stage/HelpStr_01.txt
    check "$file is the packaged one" yes "$(cmp -s "$scratch/files/$file" "$packaged" && echo yes)"
done <<<"$expected"

# Built again: the same product, a new package. A new version: a new product, the same
# UpgradeCode.
"$here/../../packaging/windows/make-msi.sh" "$stage" "$version" "$icon" "$actions" "$scratch/again.msi"
next=$(next_version "$version")
"$here/../../packaging/windows/make-msi.sh" "$stage" "$next" "$icon" "$actions" "$scratch/next.msi"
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
