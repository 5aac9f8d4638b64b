#!/usr/bin/env bash
# Installs, upgrades and removes the MSI under Wine (DISPLAY and WINEPREFIX set up by
# script/windows-test) as an IT department would, silently with msiexec, and starts the program
# as the Start-menu shortcut starts it. Checks the installed files, the site's help file in
# ProgramData, the shortcut, the Add/Remove Programs entry, the terminal program on the system
# PATH, the help file shown, File, Exit;
# that a higher version replaces the installed one and the older one then refuses; and that
# uninstalling leaves Program Files, ProgramData, the Start menu and the registry's product
# entries as they were. What becomes of an edited help file: msi_help_file.sh. One line per
# check, then "windows_msi_install: N passed, M failed".
# Usage: msi_install.sh BUILD_DIR (packaged by packaging/windows/pack.sh, as script/windows does)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/checks.sh" windows_msi_install
. "$here/packaged.sh" "$1"
. "$here/msi_session.sh"

# The Add/Remove Programs entries named Alarm Decoder: "product code|version|publisher" each.
entries() {
    registry "$uninstall" | awk -F '|' '
        { sub(/.*\\/, "", $1); value[$1 "|" $2] = $4; keys[$1] }
        END { for (key in keys) if (value[key "|DisplayName"] == "Alarm Decoder")
                  print key "|" value[key "|DisplayVersion"] "|" value[key "|Publisher"] }'
}
value() { # registry lines, key, name
    awk -F '|' -v key="$2" -v name="$3" 'toupper($1) == toupper(key) && $2 == name { print $4 }' <<<"$1"
}

# The system PATH, where the install puts its folder for the terminal program.
system_path() {
    wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' \
        /v PATH 2>/dev/null | tr -d '\r' | awk -F '    ' 'toupper($2) == "PATH" { print $4 }'
}

before=$(state)
path_before=$(system_path)
product_codes+=("$(product_code "$msi")")
check "msiexec /i installs silently" 0 "$(msiexec install /i "$(windows_path "$msi")")"

# The files, byte for byte the packaged ones, and nothing else: the sample not beside the
# program but in Sample, and as the site's help file in ProgramData.
packaged=$(files_in "$stage" | tr ' ' '\n' | sed 's|^HelpStr_01.txt$|Sample/HelpStr_01.txt|' |
    LC_ALL=C sort | xargs)
check "installed files" "$packaged" "$(files_in "$folder")"
for file in $(files_in "$stage"); do
    installed=$folder/$file
    [ "$file" = HelpStr_01.txt ] && installed=$folder/Sample/$file
    check "$file is the packaged one" yes "$(cmp -s "$installed" "$stage/$file" && echo yes)"
done
check "the site's help file in ProgramData, the sample" "HelpStr_01.txt yes" \
    "$(files_in "$(dirname "$site_help")") $(cmp -s "$site_help" "$stage/HelpStr_01.txt" && echo yes)"

# One shortcut. Wine puts it in the user's Start menu even for a per-machine install; Windows
# puts it in the one for all users.
links=$(shortcuts)
check "one Start-menu shortcut, Alarm Decoder" "Alarm Decoder.lnk" "$(echo "$links" | sed 's|.*/||')"
link=$(echo "$links" | head -n 1)
echo "     shortcut: ${link#"$drive_c/"}"
check "shortcut target" 'C:\Program Files\Alarm Decoder\alarm_decoder.exe' "$(field target)"
check "shortcut working directory, the help file's folder" 'C:\ProgramData\Alarm Decoder' \
    "$(field 'working directory' | sed 's/\\$//')"
icon_file=$(unix_path "$(field icon)")
check "shortcut icon is the program's" yes "$(cmp -s "$icon_file" "$icon" && echo yes)"

# The Add/Remove Programs entry.
code=${product_codes[0]}
check "one Add/Remove Programs entry" "$code|$version|Alarm Decoder developers" "$(entries)"
# Windows Installer keeps the product's icon (ARPPRODUCTICON) where the entry shows it from,
# under the product code packed: each of the first three groups reversed, the bytes of the
# last two swapped in pairs.
packed=$(python3 -c 'import sys, uuid
h = uuid.UUID(sys.argv[1]).hex.upper()
print(h[0:8][::-1] + h[8:12][::-1] + h[12:16][::-1] + "".join(h[i + 1] + h[i] for i in range(16, 32, 2)))' "$code")
entry_key="HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code"
product_key="HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer\\Products\\$packed"
values=$(registry "$entry_key" "$product_key")
check "its uninstall command" "MsiExec.exe /X$code" "$(value "$values" "$entry_key" UninstallString)"
check "its about link" "https://alarm-decoder.example.org/" "$(value "$values" "$entry_key" URLInfoAbout)"
check "its help link" "https://alarm-decoder.example.org/help/" "$(value "$values" "$entry_key" HelpLink)"
check "no Modify button" 0x1 "$(value "$values" "$entry_key" NoModify)"
product_icon=$(value "$values" "$product_key" ProductIcon)
check "its icon is the program's" yes "$(cmp -s "$(unix_path "$product_icon")" "$icon" && echo yes)"

# The terminal program, on the system PATH: a terminal opened now finds it.
check "the install folder at the end of the system PATH" \
    "$path_before;"'C:\Program Files\Alarm Decoder\' "$(system_path)"
check "a new terminal runs alarm_decode" "alarm_decode (Alarm Decoder) $version" \
    "$(cd "$scratch" && wine cmd /c alarm_decode --version 2>/dev/null | head -n 1 | tr -d '\r')"

. "$here/driving.sh"
start_from_shortcut
main=$(window "^Decode Errormessage" 60)
check "the program starts from the shortcut" yes "$([ -n "$main" ] && echo yes || echo no)"
if [ -n "$main" ]; then
    activate "$main"
    key alt+h o
    help=$(window "^$(head -n 1 "$site_help" | tr -d '\r')\$" 15)
    check "Help shows the site's help file's caption" yes "$([ -n "$help" ] && echo yes || echo no)"
    if [ -n "$help" ]; then
        activate "$help"
        xdotool mousemove --window "$help" 40 14 click 1
        check "and its first line" "$(sed -n 2p "$site_help" | tr -d '\r')" "$(copied)"
    fi
    activate "$main"
    key alt+f e
    # Not in a subshell: only this shell can wait for the program.
    exit_code "$app" >"$scratch/exit_code"
    check "File, Exit ends with code 0" 0 "$(cat "$scratch/exit_code")"
fi
# A program still running would keep its files from being replaced or removed.
[ -z "$app" ] || kill "$app" 2>/dev/null
app=

# A higher version replaces the installed one; the older one then refuses to go over it.
next=$(next_version "$version")
next_msi=$scratch/alarm-decoder-$next-x64.msi
make_msi "$stage" "$next" "$next_msi"
product_codes+=("$(product_code "$next_msi")")
check "version $next installs over $version" 0 "$(msiexec upgrade /i "$(windows_path "$next_msi")")"
check "one entry, version $next" "${product_codes[1]}|$next|Alarm Decoder developers" "$(entries)"
check "still one shortcut" 1 "$(shortcuts | wc -l)"
check "the files still there" "$packaged" "$(files_in "$folder")"
# Refused by the launch condition on the newer version found. Wine logs no message text, so
# the dialog is shown as a user would see it (basic UI); its text is the MSI's (msi_tables.sh).
msiexec downgrade /i "$(windows_path "$msi")" /qb >"$scratch/downgrade.code" &
refusal=$!
dialog=$(window "^Install Failed$" 60)
check "version $version then refuses, in a dialog" yes "$([ -n "$dialog" ] && echo yes || echo no)"
[ -z "$dialog" ] || { activate "$dialog"; key Return; }
wait "$refusal"
# Windows Installer's 1603, fatal error; Wine keeps the low 8 bits of msiexec's exit codes.
code=$(cat "$scratch/downgrade.code")
check "with exit code 1603" "1603" "$([ "$code" = 67 ] && echo 1603 || echo "$code")"
check "because it found version $next" "${product_codes[1]}" \
    "$(tr -d '\0\r' <"$scratch/downgrade.log" | sed -n 's/^Property(S): WIX_DOWNGRADE_DETECTED = //p')"
check "the newer one stays" "${product_codes[1]}|$next|Alarm Decoder developers" "$(entries)"
# A package rebuilt at the same version is the same product, never a second entry: Windows
# refuses it (1638, another version of this product is installed), Wine takes it as the
# installed product.
make_msi "$stage" "$next" "$scratch/rebuilt.msi"
code=$(msiexec rebuilt /i "$(windows_path "$scratch/rebuilt.msi")")
echo "     the same version rebuilt: msiexec exit code $code"
check "the same version rebuilt: still one entry" "${product_codes[1]}|$next|Alarm Decoder developers" "$(entries)"

check "msiexec /x removes it" 0 "$(msiexec remove /x "$(windows_path "$next_msi")")"
# Wine's msi leaves the separator of the part it took out (";;" after an upgrade); Windows takes
# both. Empty entries are nothing to the system.
check "the system PATH as before, but for empty entries" "$path_before" \
    "$(system_path | tr -s ';' | sed 's/;$//')"
after=$(state)
check "Program Files, ProgramData, Start menu and product registry as before" "" \
    "$(diff <(echo "$before") <(echo "$after") | grep '^[<>]')"

# An administrator's own folder: the program's files go there, the site's help file stays in
# ProgramData, where the shortcut starts the program.
own='C:\Tools\Alarm Decoder'
check "installs into a folder of the administrator's choice" 0 \
    "$(msiexec own /i "$(windows_path "$msi")" "INSTALLFOLDER=$own\\")"
check "the files there" "$packaged" "$(files_in "$(unix_path "$own")")"
link=$(shortcuts | head -n 1)
check "the shortcut starts it there" "$own\alarm_decoder.exe" "$(field target)"
check "in the help file's folder" 'C:\ProgramData\Alarm Decoder' \
    "$(field 'working directory' | sed 's/\\$//')"
check "and removes it from there" 0 "$(msiexec own-remove /x "$(windows_path "$msi")")"
check "the folders are gone" no \
    "$([ -e "$(unix_path "$own")" ] || [ -e "$site_help" ] && echo yes || echo no)"
finish
