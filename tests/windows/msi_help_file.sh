#!/usr/bin/env bash
# The site's help file through the MSI's life under Wine, as a site lives it. Installed, it is
# the sample, in ProgramData. Edited there, it stays through an upgrade to the next version
# (whose sample says more), a repair, a reinstall of every file, removal, and an install over
# it; the program started from the shortcut shows it. Left as the sample, an upgrade puts the
# newer sample there and removal takes it away, leaving everything as before. An edit that
# keeps the file's size is an edit too. One line per check, then
# "windows_msi_help_file: N passed, M failed".
# Usage: msi_help_file.sh BUILD_DIR (packaged by packaging/windows/pack.sh, as script/windows does)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/checks.sh" windows_msi_help_file
. "$here/packaged.sh" "$1"
. "$here/msi_session.sh"
. "$here/driving.sh"

sample=$stage/HelpStr_01.txt
next=$(next_version "$version")
next_stage=$scratch/next-stage
cp -r "$stage" "$next_stage"
printf 'E064: Meaning the next version adds\r\n' >>"$next_stage/HelpStr_01.txt"
next_msi=$scratch/alarm-decoder-$next-x64.msi
make_msi "$next_stage" "$next" "$next_msi"
product_codes+=("$(product_code "$msi")" "$(product_code "$next_msi")")

install() { msiexec "$1" /i "$(windows_path "$2")" "${@:3}"; } # log name, MSI, properties...
remove() { msiexec "$1" /x "$(windows_path "$2")"; }           # log name, MSI
# What the site's help file holds.
help_file() {
    if [ ! -e "$site_help" ]; then echo missing
    elif cmp -s "$site_help" "$sample"; then echo sample
    elif cmp -s "$site_help" "$next_stage/HelpStr_01.txt"; then echo "next sample"
    elif cmp -s "$site_help" "$scratch/edited"; then echo edited
    else echo other; fi
}
edit() { # how: the site's edit of the help file, kept to compare with
    case $1 in
    caption) { printf 'Plant 7 - alarm meanings\r\n'; tail -n +2 "$sample"
               printf 'E002: Door of cabinet 3 open\r\n'; } >"$site_help" ;;
    # One letter of the caption: a rule by size would take it for the sample.
    letter) sed '1s/Help/HELP/' "$sample" >"$site_help" ;;
    esac
    cp "$site_help" "$scratch/edited"
}
# What the last step changed against the state taken before the first install.
changed() { diff <(echo "$before") <(state) | sed -n 's/^[<>] //p' | xargs -d '\n' -r printf '%s;'; }
site_folder_left="ProgramData/Alarm Decoder;ProgramData/Alarm Decoder/HelpStr_01.txt;"

before=$(state)
check "installs" 0 "$(install install "$msi")"
check "the site's help file is the sample" sample "$(help_file)"
edit caption
check "version $next installs over the edited file" 0 "$(install upgrade "$next_msi")"
check "the upgrade keeps the edit" edited "$(help_file)"
check "and puts the newer sample beside the program" yes \
    "$(cmp -s "$folder/Sample/HelpStr_01.txt" "$next_stage/HelpStr_01.txt" && echo yes)"

# msiexec /f repairs with REINSTALL=ALL and its letters as REINSTALLMODE ("omus" when none are
# given); Wine's msiexec leaves /f undone, so the properties are given as /f gives them. The
# program's file is deleted first and Read_Me.txt changed: the repair puts the one back and
# the reinstall of every file the other, as they really ran.
rm -f "$folder/alarm_decoder.exe"
check "a repair" 0 "$(install repair "$next_msi" REINSTALL=ALL REINSTALLMODE=omus)"
check "puts the program back" yes "$(cmp -s "$folder/alarm_decoder.exe" "$stage/alarm_decoder.exe" && echo yes)"
check "and keeps the edit" edited "$(help_file)"
echo "changed by hand" >>"$folder/Read_Me.txt"
check "a reinstall of every file (/fa)" 0 \
    "$(install reinstall "$next_msi" REINSTALL=ALL REINSTALLMODE=vamus)"
check "puts Read_Me.txt back" yes "$(cmp -s "$folder/Read_Me.txt" "$stage/Read_Me.txt" && echo yes)"
check "and keeps the edit" edited "$(help_file)"

# Started as the shortcut starts it, the program shows the site's help file.
link=$(shortcuts | head -n 1)
start_from_shortcut
main=$(window "^Decode Errormessage" 60)
check "the program starts from the shortcut" yes "$([ -n "$main" ] && echo yes || echo no)"
if [ -n "$main" ]; then
    activate "$main"
    key alt+h o
    help=$(window "^Plant 7 - alarm meanings\$" 15)
    check "Help shows the site's help file" yes "$([ -n "$help" ] && echo yes || echo no)"
    shot msi_site_help
    check_file_exit "$main"
fi
# A program still running would keep its files from being removed.
[ -z "$app" ] || kill "$app" 2>/dev/null
app=

check "removal" 0 "$(remove remove "$next_msi")"
check "leaves the edited help file where it is" edited "$(help_file)"
check "and nothing else" "$site_folder_left" "$(changed)"
check "installing again over it" 0 "$(install again "$msi")"
check "keeps it" edited "$(help_file)"
check "removal again" 0 "$(remove remove-again "$msi")"
check "leaves it again" edited "$(help_file)"
rm -r "$(dirname "$site_help")"

check "installs anew" 0 "$(install install-sample "$msi")"
check "version $next installs over the sample" 0 "$(install upgrade-sample "$next_msi")"
check "and puts its newer sample there" "next sample" "$(help_file)"
check "removal" 0 "$(remove remove-sample "$next_msi")"
check "takes it away: all as before" "" "$(changed)"

check "installs once more" 0 "$(install install-letter "$msi")"
edit letter
check "an edit of one letter keeps the file's size" "$(stat -c %s "$sample")" "$(stat -c %s "$site_help")"
check "version $next installs over it" 0 "$(install upgrade-letter "$next_msi")"
check "and keeps it" edited "$(help_file)"
check "removal" 0 "$(remove remove-letter "$next_msi")"
check "leaves it" edited "$(help_file)"
rm -r "$(dirname "$site_help")"
finish
