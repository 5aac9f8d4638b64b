#!/usr/bin/env bash
# A site's help file across upgrades, as a site's IT runs them: apt-get -y with
# DEBIAN_FRONTEND=noninteractive, dpkg's default options and no terminal. dpkg's default
# options whatever this machine's configuration holds: many images set force-confold (or
# confnew, confdef) in /etc/dpkg/dpkg.cfg.d, and dpkg then never asks; the refusals given on
# the command line win over those. The unanswered upgrade runs once more with force-confold
# given before them, as such a machine gives it. Next versions are the
# packed .deb with a higher version and, for one, a changed sample; the earlier layout is the
# packed .deb with the help file in /usr/share/alarm-decoder, as packages before it had it.
#   - from the earlier layout, unedited: the sample in /etc/alarm-decoder;
#   - an edit survives an upgrade (of the controller file too); where the sample changed too,
#     dpkg asks, and without a terminal stops before it replaces anything; answered, the
#     site's file stays;
#   - apt-get remove keeps the file, apt-get purge removes it;
#   - from the earlier layout, edited: the edit moves to /etc/alarm-decoder.
# At the end the machine holds the same files as before. Needs root; reports itself skipped
# (77) without it, or when the package is on the machine already.
set -euo pipefail
dir=$1
. "$(dirname "$0")/machine.sh"
claim_machine
deb=$(realpath "$dir"/alarm-decoder_*.deb)
version=$(dpkg-deb -f "$deb" Version)
help=/etc/alarm-decoder/HelpStr_01.txt
controller=/etc/alarm-decoder/Controller.ini
old_help=/usr/share/alarm-decoder/HelpStr_01.txt

work=$(mktemp -d)
cleanup() {
    dpkg --purge "$package" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
snapshot >"$work/before"

# repack NAME VERSION [sample|old-layout]: the packed .deb as $work/NAME.deb with another
# version; "sample" adds a line to the packaged help file, "old-layout" puts it where earlier
# packages had it, without configuration files or maintainer scripts.
repack() {
    local tree=$work/$1 change=${3:-}
    dpkg-deb -R "$deb" "$tree"
    sed -i "s/^Version: .*/Version: $2/" "$tree/DEBIAN/control"
    case $change in
    sample)
        printf 'E010: Meaning the sample of %s gives\r\n' "$2" >>"$tree$help"
        ;;
    old-layout)
        mkdir -p "$tree${old_help%/*}"
        mv "$tree$help" "$tree$old_help"
        rm "$tree$controller"
        rm -r "$tree/lib"
        rmdir "$tree${help%/*}" "$tree/etc"
        rm "$tree"/DEBIAN/{conffiles,preinst,postinst,prerm,postrm}
        ;;
    esac
    (cd "$tree" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | xargs -0 md5sum \
        >DEBIAN/md5sums)
    dpkg-deb --root-owner-group -Zgzip -z1 -b "$tree" "$work/$1.deb" >/dev/null
}
repack next "$version.1"
repack next_sample "$version.2" sample
repack next_sample_again "$version.3" sample
repack earlier "$version~earlier" old-layout

# dpkg's own defaults for configuration files, over any the machine sets.
dpkg_defaults=(--refuse-confold --refuse-confnew --refuse-confdef --refuse-confmiss)
# apt_get LOG ARGS...: apt-get as a site's scripts run it, its output in LOG.
apt_get() {
    local log=$1 option options=()
    shift
    for option in "${machine_dpkg_options[@]}" "${dpkg_defaults[@]}"; do
        options+=(-o "DPkg::Options::=$option")
    done
    DEBIAN_FRONTEND=noninteractive apt-get -y -o DPkg::Lock::Timeout=300 "${options[@]}" "$@" \
        </dev/null >"$log" 2>&1
}
machine_dpkg_options=()
apt_install() {
    apt_get "$work/apt.log" install "$1" || { cat "$work/apt.log" >&2; fail "installing $1 failed"; }
}
state() { dpkg-query -W -f='${db:Status-Abbrev}${Version}' "$package"; }
same() { cmp -s "$1" "$2"; }
# Any of dpkg's side files of the help file (.dpkg-new, .dpkg-dist, ...) or of its move.
side_files() { find /etc/alarm-decoder -name 'HelpStr_01.txt?*' | sort | tr '\n' ' '; }
sample=$work/next/$help
next_sample=$work/next_sample/$help
site=$work/site.txt
{ cat "$sample"; printf 'E005: Door of the site'\''s cabinet open\r\n'; } >"$site"

# The earlier package is at hand however it came; the upgrades are what is tested.
dpkg_install() {
    dpkg "${dpkg_defaults[@]}" -i "$1" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i $1 failed"; }
}

# From the earlier layout, unedited: the sample, now a configuration file.
dpkg_install "$work/earlier.deb"
apt_install "$deb"
[ "$(state)" = "ii $version" ] || fail "after the upgrade from the earlier layout: $(state)"
same "$help" "$sample" || fail "$help is not the sample after the upgrade from the earlier layout"
[ ! -e "$old_help" ] || fail "$old_help is left behind"
dpkg-query -W -f='${Conffiles}' "$package" | grep -q "^ $help [0-9a-f]*$" ||
    fail "$help is no configuration file of the installed package"

# Edited, then a next version with the same sample: kept without a word. So is the site's
# controller file, the watch service's, a configuration file of its own.
cp "$site" "$help"
{ cat "$controller"; printf '[Controller]\nHost=10.1.2.3\nAlarm_Register=100\nAlarm_E_Register=102\n'; } \
    >"$work/site.ini"
cp "$work/site.ini" "$controller"
apt_install "$work/next.deb"
[ "$(state)" = "ii $version.1" ] || fail "after the upgrade to $version.1: $(state)"
same "$help" "$site" || fail "the upgrade to $version.1 lost the site's help file"
same "$controller" "$work/site.ini" || fail "the upgrade to $version.1 lost the site's controller file"
[ -z "$(side_files)" ] || fail "the upgrade to $version.1 left $(side_files)"

# A next version with a changed sample: dpkg asks; with nobody to answer it stops there, the
# site's file in place and the new sample beside it. First as on a machine that sets
# force-confold, then, with the sample changed once more, as on one that sets nothing.
ask() { # the .deb, its sample, what the machine sets or "none"
    machine_dpkg_options=()
    [ "$3" = none ] || machine_dpkg_options=("--$3")
    apt_get "$work/ask.log" install "$1" && fail "the upgrade asked nothing (the machine setting $3)"
    machine_dpkg_options=()
    grep -q "Configuration file '$help'" "$work/ask.log" ||
        { cat "$work/ask.log" >&2; fail "the upgrade to $1 failed without asking"; }
    same "$help" "$site" || fail "the unanswered upgrade changed the site's help file"
    same "$help.dpkg-new" "$2" || fail "the new sample is not beside it: $(side_files)"
}
ask "$work/next_sample.deb" "$next_sample" force-confold
ask "$work/next_sample_again.deb" "$work/next_sample_again/$help" none
next_sample=$work/next_sample_again/$help
# Answered with dpkg's default, keep the site's file: the new sample is left for comparing.
echo N | dpkg "${dpkg_defaults[@]}" --configure "$package" >"$work/answer.log" 2>&1 ||
    { cat "$work/answer.log" >&2; fail "answering the question failed"; }
[ "$(state)" = "ii $version.3" ] || fail "after the answered upgrade to $version.3: $(state)"
same "$help" "$site" || fail "keeping the site's file lost it"
same "$help.dpkg-dist" "$next_sample" || fail "the new sample is not beside it: $(side_files)"

# Remove keeps the site's file, purge removes it with the sample beside it.
apt_get "$work/apt.log" remove "$package" || { cat "$work/apt.log" >&2; fail "remove failed"; }
[ "$(state)" = "rc $version.3" ] || fail "after remove: $(state)"
same "$help" "$site" || fail "remove lost the site's help file"
same "$controller" "$work/site.ini" || fail "remove lost the site's controller file"
apt_get "$work/apt.log" purge "$package" || { cat "$work/apt.log" >&2; fail "purge failed"; }
[ ! -e /etc/alarm-decoder ] || fail "purge left /etc/alarm-decoder: $(ls -A /etc/alarm-decoder)"

# From the earlier layout, edited: the edit is the configuration file's, and dpkg takes it for
# an edit of the sample it recorded, as above.
dpkg_install "$work/earlier.deb"
cp "$site" "$old_help"
apt_install "$deb"
same "$help" "$site" || fail "the upgrade from the earlier layout lost the site's edit"
[ -z "$(side_files)" ] || fail "the move from the earlier layout left $(side_files)"
recorded=$(dpkg-query -W -f='${Conffiles}' "$package" | awk -v file="$help" '$1 == file {print $2}')
[ "$recorded" = "$(md5sum <"$sample" | cut -d ' ' -f 1)" ] ||
    fail "dpkg recorded $recorded for $help, not the sample's sum"
apt_get "$work/apt.log" purge "$package" || { cat "$work/apt.log" >&2; fail "purge failed"; }

snapshot >"$work/after"
diff "$work/before" "$work/after" >&2 || fail "the upgrades and the purge changed these files"
echo "the site's help file kept across upgrades and remove, gone at purge: $(basename "$deb")"
