#!/usr/bin/env bash
# Checks the .deb that cpack makes of a build, one check per call, so each shows as a test:
#   check_deb.sh pack <build dir> <package dir>   packs the build into <package dir>
#   check_deb.sh <check> <package dir>            runs one check on the package there
# Checks: files, conffiles, depends, metadata, icons, desktop_entry, manual_page, copyright,
# service, lintian.
set -euo pipefail
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

check=$1
if [ "$check" = pack ]; then
    build_dir=$2 dir=$3
    rm -rf "$dir"
    mkdir -p "$dir"
    cpack -G DEB -B "$dir" --config "$build_dir/CPackConfig.cmake" >"$dir/cpack.log" 2>&1 ||
        { cat "$dir/cpack.log" >&2; fail "cpack failed"; }
    deb=$(ls "$dir"/alarm-decoder_*.deb)
    dpkg-deb -x "$deb" "$dir/root"
    echo "packed $(basename "$deb")"
    exit 0
fi

dir=$2
deb=$(ls "$dir"/alarm-decoder_*.deb)
root=$dir/root
id=$(basename "$(ls "$root"/usr/share/metainfo/*.metainfo.xml)" .metainfo.xml)
entry=$root/usr/share/applications/$id.desktop
# Where Debian 12's systemd looks for the units of packages.
unit_dir=lib/systemd/system
unit=$root/$unit_dir/alarm-decode-watch.service
sizes=(16 24 32 48 64 128 256)
# Fields of the package's metadata, as the software centre reads them.
xml_text() { sed -n "s|.*<$1\( [^>]*\)\{0,1\}>\(.*\)</$1>.*|\2|p" "$root/usr/share/metainfo/$id.metainfo.xml"; }
desktop_key() { sed -n "s/^$1=//p" "$entry"; }

check_files() {
    listing=$(dpkg-deb -c "$deb")
    files=$(awk '{print $6}' <<<"$listing")
    wanted=(./usr/bin/alarm_decoder ./usr/bin/alarm_decode ./etc/alarm-decoder/HelpStr_01.txt
        ./etc/alarm-decoder/Controller.ini "./$unit_dir/alarm-decode-watch.service"
        "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml"
        "./usr/share/icons/hicolor/scalable/apps/$id.svg"
        ./usr/share/man/man1/alarm_decoder.1.gz ./usr/share/man/man1/alarm_decode.1.gz
        ./usr/share/doc/alarm-decoder/copyright ./usr/share/doc/alarm-decoder/changelog.gz
        ./usr/share/doc/alarm-decoder/examples/Controller.ini)
    for size in "${sizes[@]}"; do
        wanted+=("./usr/share/icons/hicolor/${size}x$size/apps/$id.png")
    done
    for file in "${wanted[@]}"; do
        grep -qx -- "$file" <<<"$files" || fail "$file missing from the package"
    done
    ! grep -i '\.xpm$' <<<"$files" || fail "the package still ships XPM pictures"
    ! grep '^\./usr/share/alarm-decoder/' <<<"$files" || fail "files left in the help file's old place"
    ! awk '$2 != "root/root"' <<<"$listing" | grep . || fail "files not owned by root/root"
    ! awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--)$/ && $6 !~ "^./usr/bin/alarm_decoder?$"' \
        <<<"$listing" | grep . || fail "files with unusual permissions"
    for program in alarm_decoder alarm_decode; do
        grep -q "^-rwxr-xr-x .* ./usr/bin/$program\$" <<<"$listing" ||
            fail "$program is not executable by all"
    done
    # grep reads to the end: with pipefail, an early exit would fail tar on a closed pipe.
    dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -x ./md5sums >/dev/null || fail "no md5sums"
}

# The files a site edits are dpkg's configuration files: every file under /etc, and no other.
check_conffiles() {
    listed=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles) || fail "no conffiles"
    in_etc=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ {print substr($6, 2)}' | grep '^/etc/' || true)
    [ "$(sort <<<"$listed")" = "$(sort <<<"$in_etc")" ] ||
        fail "conffiles lists '$listed', the package holds under /etc: '$in_etc'"
    grep -qx /etc/alarm-decoder/HelpStr_01.txt <<<"$listed" || fail "the help file is no conffile"
    grep -qx /etc/alarm-decoder/Controller.ini <<<"$listed" || fail "the controller file is no conffile"
    for script in preinst postinst prerm postrm; do
        dpkg-deb --ctrl-tarfile "$deb" | tar -xO "./$script" | sh -n || fail "$script is not sh"
    done
}

check_depends() {
    depends=$(dpkg-deb -f "$deb" Depends)
    for wanted in libqt6widgets6 libqt6printsupport6 libqt6serialbus6 libsqlite3-0 \
        qt6-qpa-plugins fonts-dejavu-extra adduser \
        fonts-liberation2; do
        grep -q "\b$wanted\b" <<<"$depends" || fail "Depends lacks $wanted: $depends"
    done
    maintainer=$(dpkg-deb -f "$deb" Maintainer)
    grep -Eq '^[^<>@]+ <[^<>@ ]+@[^<>@ ]+\.[a-z]+>$' <<<"$maintainer" ||
        fail "Maintainer is not 'Name <address>': $maintainer"
    ! grep -qi localhost <<<"$maintainer" || fail "Maintainer address on localhost"
}

check_metadata() {
    appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" ||
        fail "the metadata does not validate"
    # Across files: the launchable menu entry and the icon it names are in the package.
    appstreamcli validate-tree --no-net --pedantic "$root" || fail "the installed tree does not validate"
    [[ $id =~ ^[a-z][a-z0-9]*(\.[a-z0-9_]+){2,}$ ]] || fail "id $id is not reverse-DNS"
    [ "$(xml_text id)" = "$id" ] || fail "id $(xml_text id) differs from the file name"
    [ "$(xml_text launchable)" = "$id.desktop" ] || fail "launchable is not the menu entry"
    [ "$(xml_text project_license)" = MIT ] || fail "project_license is not MIT"
    [ "$(xml_text metadata_license)" = CC0-1.0 ] || fail "metadata_license is not CC0-1.0"
    release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$root/usr/share/metainfo/$id.metainfo.xml")
    [ "$release" = "$(dpkg-deb -f "$deb" Version)" ] || fail "release $release is not the package version"
    [ -n "$(xml_text caption)" ] || fail "the screenshot has no caption"
}

check_icons() {
    for size in "${sizes[@]}"; do
        png=$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png
        got=$(identify -format '%m %wx%h %[channels]' "$png")
        [ "$got" = "PNG ${size}x$size srgba" ] || fail "$png is $got"
    done
    svg=$root/usr/share/icons/hicolor/scalable/apps/$id.svg
    rsvg-convert --width=64 --height=64 "$svg" >/dev/null || fail "the SVG does not render"
    [ "$(desktop_key Icon)" = "$id" ] || fail "the menu entry names icon $(desktop_key Icon)"
    # No installed picture may be left over from the old bitmaps.
    ! find "$root" -iname '*.xpm' | grep . || fail "XPM pictures installed"
}

check_desktop_entry() {
    desktop-file-validate "$entry" || fail "the menu entry is not valid"
    path=$(desktop_key Path)
    [ -f "$root$path/HelpStr_01.txt" ] || fail "the menu entry starts in $path, which holds no help file"
    dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx "$path/HelpStr_01.txt" ||
        fail "the help file the menu entry leads to is no conffile: a site's edit would be lost"
    [ "$(desktop_key Exec)" = alarm_decoder ] || fail "Exec is not the installed program"
    keywords=";$(desktop_key Keywords)"
    for word in alarm error decode bits flags; do
        [[ $keywords == *";$word;"* ]] || fail "Keywords lack $word: $keywords"
    done
    # The program's windows carry this class; install_remove.sh checks it on the running program.
    [ "$(desktop_key StartupWMClass)" = alarm_decoder ] || fail "StartupWMClass is not alarm_decoder"
}

# Every manual page renders without a warning; Text is the rendered page named Name.
manual_page() {
    page=$root/usr/share/man/man1/$1.gz
    gzip -t "$page" || fail "the manual page $1 is not gzip"
    # gzip -9n: no file name, no time stamp (header bytes 4 to 8 are flags and time).
    [ "$(od -An -tx1 -j3 -N5 "$page" | tr -d ' \n')" = 0000000000 ] ||
        fail "the manual page $1's gzip header holds a name or a time"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$dir/man.err") ||
        fail "man -l cannot render $1"
    [ ! -s "$dir/man.err" ] || { cat "$dir/man.err" >&2; fail "man -l warns on $1"; }
}

check_manual_page() {
    for page in "$root"/usr/share/man/man1/*.gz; do
        manual_page "$(basename "$page" .gz)"
    done
    manual_page alarm_decoder.1
    # Joined into one line: where man breaks a line is no matter here.
    text=$(tr -s ' \n' '  ' <<<"$text")
    for wanted in "alarm_decoder - decode alarm words" HelpStr_01.txt "reads no command line" \
        "/etc/alarm-decoder/HelpStr_01.txt" "upgrades keep the site's edit" \
        "Removing the package keeps the file; purging it removes it" "default printer"; do
        grep -qF -- "$wanted" <<<"$text" || fail "the manual page does not say '$wanted'"
    done
    manual_page alarm_decode.1
    text=$(tr -s ' \n' '  ' <<<"$text")
    for wanted in "alarm_decode - decode alarm words" "--watch" "CONTROLLER FILE" \
        "Alarm_E_Register" "never a write" \
        "/usr/share/doc/alarm-decoder/examples/Controller.ini" "alarm-decode-watch.service" \
        "exit status 78"; do
        grep -qF -- "$wanted" <<<"$text" || fail "alarm_decode(1) does not say '$wanted'"
    done
}

check_copyright() {
    copyright=$root/usr/share/doc/alarm-decoder/copyright
    head -n 1 "$copyright" | grep -qx \
        'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "the copyright file is not machine-readable"
    for license in MIT CC0-1.0; do
        grep -qx "License: $license" "$copyright" || fail "no License: $license"
    done
    grep -q 'LGPL-3.0' "$copyright" || fail "the copyright file does not name Qt's LGPL-3.0"
    grep -q 'SQLite (libsqlite3)' "$copyright" || fail "the copyright file does not name SQLite"
    zcat "$root/usr/share/doc/alarm-decoder/changelog.gz" | head -n 1 |
        grep -q "^alarm-decoder ($(dpkg-deb -f "$deb" Version)) " ||
        fail "the changelog's newest entry is not this version"
}

# The watch's unit as systemd reads it, its sandbox, and the controller file it starts with.
check_service() {
    # Verified against the package's own program and manual page where the unit names them.
    mkdir -p "$dir/unit"
    sed "s|=/usr/bin/|=$root/usr/bin/|" "$unit" >"$dir/unit/alarm-decode-watch.service"
    MANPATH=$root/usr/share/man systemd-analyze verify "$dir/unit/alarm-decode-watch.service" ||
        fail "systemd-analyze verify finds faults in the unit"
    # systemd's own measure of what the service may reach: "OK" goes up to 3.9.
    systemd-analyze security --offline=yes --threshold=25 "$dir/unit/alarm-decode-watch.service" \
        >"$dir/security.txt" || { cat "$dir/security.txt" >&2; fail "the sandbox is weak"; }
    unit_key() { sed -n "s/^$1=//p" "$unit"; }
    [ "$(unit_key ExecStart)" = "/usr/bin/alarm_decode --controller /etc/alarm-decoder/Controller.ini --watch --history /var/lib/alarm-decoder/history.sqlite" ] ||
        fail "ExecStart is $(unit_key ExecStart)"
    for wanted in WorkingDirectory=/etc/alarm-decoder Restart=on-failure RestartPreventExitStatus=78 \
        User=alarm-decoder Group=alarm-decoder StateDirectoryMode=0750 UMask=0027 \
        SupplementaryGroups=dialout StateDirectory=alarm-decoder ProtectSystem=strict \
        ProtectHome=yes PrivateTmp=yes NoNewPrivileges=yes \
        "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX" WantedBy=multi-user.target; do
        grep -qx -- "$wanted" "$unit" || fail "the unit lacks $wanted"
    done
    # Installed, never enabled by the package: no link of its own, no enabling script.
    ! dpkg-deb -c "$deb" | grep -F '.wants/' || fail "the package enables a unit"
    for script in postinst prerm postrm; do
        ! dpkg-deb --ctrl-tarfile "$deb" | tar -xO "./$script" | grep -v '^ *#' |
            grep -E '\benable\b|deb-systemd-helper|\bstart\b' ||
            fail "$script enables the unit"
    done
    # The controller file as installed names no controller: every line a comment or empty.
    ! grep -v -e '^;' -e '^$' "$root/etc/alarm-decoder/Controller.ini" ||
        fail "the installed controller file configures something"
}

check_lintian() {
    lintian --fail-on error,warning --display-level '>=warning' "$deb" ||
        fail "lintian reports errors or warnings"
}

"check_$check"
echo "$check ok: $(basename "$deb")"
