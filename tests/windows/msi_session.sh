# Sourced by the scripts that install the MSI under Wine (DISPLAY and WINEPREFIX set up by
# script/windows-test), after checks.sh and packaged.sh: msiexec as an IT department runs it,
# silent and logged, paths both ways, the registry read back, and everything a session
# installed removed again when the script ends, whatever failed.
: "${DISPLAY:?needs an X display}" "${WINEPREFIX:?needs a Wine prefix}"
# Wine would write menu entries for the shortcut into the real home's desktop menu.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe="
scratch=$(mktemp -d)
drive_c=$WINEPREFIX/drive_c
folder="$drive_c/Program Files/Alarm Decoder"
# The site's help file, where the shortcut starts the program.
site_help="$drive_c/ProgramData/Alarm Decoder/HelpStr_01.txt"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
product_codes=()
app=

wine() { ALARM_WINE_TIMEOUT=${timeout:-120} "$here/wine_run.sh" "$@"; }
# Wine's drives: Z: is the root, C: the prefix's drive_c.
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }
unix_path() { local path=${1//\\//}; echo "$drive_c/${path#[Cc]:/}"; }
msiexec() { # log name, msiexec arguments: logged, silent unless told; prints the exit code
    local ui=/qn
    [[ " ${*:2} " == *" /qb "* ]] && ui=
    timeout=300 wine msiexec "${@:2}" $ui /l*v "$(windows_path "$scratch/$1.log")" >/dev/null 2>&1
    echo $?
}
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
make_msi() { # stage, version, output: an MSI of that version, as pack.sh makes one
    "$here/../../packaging/windows/make-msi.sh" "$1" "$2" "$icon" "$actions" "$3"
}
msi_session_cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    # Whatever a failed step left installed goes, so later tests see the prefix as it was.
    for code in "${product_codes[@]}"; do
        timeout=300 wine msiexec /x "$code" /qn >/dev/null 2>&1
    done
    rm -rf "$scratch"
}
trap msi_session_cleanup EXIT
# Many short Wine starts follow: the server stays up between them (script/windows-test stops it),
# and so do the services, which Wine ends with the server's own processes once no program has
# run for that long. A server still running from the prefix's set-up keeps its persistence of 0,
# whatever a second -p asks: it ends first.
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
timeout 60 "$wineserver" -w
"$wineserver" -p60

# Every value under the keys, one "key|name|type|data" line each; one Wine start for all.
registry() { # key...
    local command= key
    for key in "$@"; do command+="reg query $key /s & "; done
    wine cmd /c "${command% & }" 2>/dev/null | tr -d '\r' |
        awk -F '    ' -v OFS='|' '/^HKEY/ { key = $0; next } NF >= 3 && $1 == "" { print key, $2, $3, $4 }'
}
# Everything an install touches and an uninstall must restore: the folders and files, and
# every registry value with its key. Windows Installer's own folder and the empty keys it
# files products under exist on every Windows; a fresh Wine prefix makes them at the first
# install, so they count by what they hold.
state() {
    (cd "$drive_c" && find "Program Files" "Program Files (x86)" ProgramData \
        users/*/AppData/Roaming/Microsoft/Windows/"Start Menu" &&
        find windows/Installer -mindepth 1 2>/dev/null) | sort
    registry "$uninstall" 'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall' \
        'HKLM\Software\Classes\Installer' 'HKLM\Software\Microsoft\Windows\CurrentVersion\Installer\UserData' \
        'HKLM\Software\Microsoft\Windows\CurrentVersion\Installer\UpgradeCodes' \
        'HKLM\Software\Microsoft\Windows\CurrentVersion\Installer\Folders' \
        'HKCU\Software\Microsoft\Installer' 'HKLM\Software\Alarm Decoder'
}
shortcuts() {
    find "$drive_c/ProgramData/Microsoft/Windows/Start Menu" \
        "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/"Start Menu" -name '*.lnk' 2>/dev/null
}
# A field of the shortcut $link ("target", "working directory", "icon").
field() { "$here/read_lnk.py" "$link" 2>/dev/null | sed -n "s/^$1: //p"; }
# Starts the program as the shortcut $link starts it: its target in its working directory.
# Sets app to its process.
start_from_shortcut() {
    (cd "$(unix_path "$(field 'working directory')")" && exec "$here/wine_run.sh" "$(field target)") &
    app=$!
}
# The files under a folder, relative to it, one line, sorted.
files_in() { (cd "$1" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort | xargs); }
