#!/usr/bin/env bash
# The notices of what is linked into the Windows programs (packaging/windows/notices.py),
# written from a small Qt build's kept sources (notices_fixture: qt6-base and qt6-serialport as
# build-qt.sh keeps them): exactly the components the build compiled, each with its licence
# texts, Qt's licences, the source packages with the patch. Then the same sources changed so
# that a compiled component would go out without its notice: each stops the writing, naming
# it. The same for a library linked in beside Qt (notices_library_fixture: SQLite as
# build-sqlite.sh keeps it). One line per check, then "windows_notices_fixture: N passed, M
# failed".
# Usage: notices.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/checks.sh" windows_notices_fixture
notices=$here/../../packaging/windows/notices.py
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

write() { # provenance folder, output folder, more options: the exit code, the error in
    # $scratch/error
    "$notices" --provenance "$1" --out "$2" "${@:3}" alarm_decoder.exe 2>"$scratch/error"
    echo $?
}
listed() { # notices folder: the components, "package:Id" each, as Third_Party_Notices.txt has them
    sed -n 's/^.* (\([^()]*\)), in \([^ ]*\) .*$/\2:\1/p' "$1/Third_Party_Notices.txt" | sort | xargs
}
has() { grep -qF -- "$2" "$1" && echo yes || echo no; } # file, text

out=$scratch/out
check "written from the kept sources" 0 "$(write "$here/notices_fixture" "$out")"
check "exactly the components the build compiled" \
    "qt6-base:freetype qt6-base:grayraster qt6-base:libjpeg qt6-base:md5 qt6-base:smooth-scaling-algorithm qt6-base:zlib" \
    "$(listed "$out")"
notice=$out/Third_Party_Notices.txt
for text in "zlib licence text" "FreeType licence text" "libjpeg-turbo licence text" \
    "IJG licence text" "Imlib2 licence text" "no copyright is claimed" \
    "(C) Carsten Haitzler and various contributors."; do
    check "the notices hold: $text" yes "$(has "$notice" "$text")"
done
check "a component's place: its Path" yes "$(has "$notice" "in qt6-base 6.4.2+dfsg-10: src/gui/painting/qgrayraster.c")"
check "Qt's LGPL-3.0 and GPL-3.0" "LGPL-3.0 text of the fixture|GPL-3.0 text of the fixture" \
    "$(tr -d '\r' <"$out/LGPL-3.0.txt")|$(tr -d '\r' <"$out/GPL-3.0.txt")"
check "the patch beside them" yes \
    "$(cmp -s "$out/qt6-base-no-opengl.patch" "$here/notices_fixture/qt6-base/qt6-base-no-opengl.patch" && echo yes)"
# Its lines joined: the read-me wraps them.
readme=$(tr -d '\r' <"$out/Read_Me.txt" | tr '\n' ' ' | tr -s ' ')
for text in "qt6-base 6.4.2+dfsg-10, with qt6-base-no-opengl.patch (in this folder)" \
    "qt6-serialport 6.4.2-1, its upstream tarball only (Debian's packaging left out, its tarball not being available)" \
    "alarm_decoder.exe: Alarm Decoder, under the licence in ..\\Licence.txt"; do
    check "the read-me names: $text" yes "$(grep -qF -- "$text" <<<"$readme" && echo yes)"
done
check "read as Notepad reads it" yes "$(grep -q $'\r$' "$out/Read_Me.txt" && echo yes)"

# Each case changes a copy of the kept sources; the writing either fails, naming the part, or
# lists what the build now compiled.
mutated() { # what to do in the copy's qt6-base folder
    rm -rf "$scratch/copy" "$scratch/copy-out"
    cp -r "$here/notices_fixture" "$scratch/copy"
    (cd "$scratch/copy/qt6-base" && eval "$1")
    write "$scratch/copy" "$scratch/copy-out"
}
while IFS='|' read -r name change message; do
    [ -n "$name" ] || continue
    code=$(mutated "$change")
    check "$name: stops the writing" 1 "$code"
    check "$name: says what" yes "$(has "$scratch/error" "$message")"
done <<'CASES'
a compiled component without its licence file|rm source/src/3rdparty/zlib/LICENSE|zlib is compiled in but its licence file src/3rdparty/zlib/LICENSE
third-party code no attribution covers|echo src/3rdparty/pcre2/src/pcre2_compile.c >>files-read.txt|src/3rdparty/pcre2/src/pcre2_compile.c
a compiled component naming no licence|sed -i '/"License"/d' source/src/3rdparty/md5/qt_attribution.json|md5 (src/3rdparty/md5/qt_attribution.json) is compiled in but names no licence
Qt's LGPL-3.0 text missing|rm source/LICENSES/LGPL-3.0-only.txt|LICENSES/LGPL-3.0-only.txt
the patch missing|rm qt6-base-no-opengl.patch|the patch qt6-base-no-opengl.patch is not kept
an attribution file that is no JSON|echo '{' >source/src/3rdparty/zlib/qt_attribution.json|src/3rdparty/zlib/qt_attribution.json
CASES

code=$(mutated 'echo src/3rdparty/harfbuzz-ng/src/hb-buffer.cc >>files-read.txt')
check "a component the build now compiles is listed too" "0 yes" \
    "$code $(listed "$scratch/copy-out" | grep -q 'qt6-base:harfbuzz-ng' && echo yes)"

# SQLite beside Qt: its licence texts in a file of its own, the read-me naming it, its source
# package and the options it was compiled with; nothing of it where it is not linked in.
check "without a library: no file and no word of it" "no no" \
    "$([ -f "$out/sqlite3.txt" ] && echo yes || echo no) $(has "$out/Read_Me.txt" SQLite)"
library=$here/notices_library_fixture/sqlite3
out=$scratch/library-out
check "written with SQLite" 0 "$(write "$here/notices_fixture" "$out" --library "$library")"
check "SQLite's dedication and Debian's copyright file, in sqlite3.txt" "yes yes" \
    "$(has "$out/sqlite3.txt" "SQLite dedication text of the fixture") $(has "$out/sqlite3.txt" \
        "Debian copyright file of the fixture")"
readme=$(tr -d '\r' <"$out/Read_Me.txt" | tr '\n' ' ' | tr -s ' ')
for text in "- SQLite 3.40.1 (public domain), its licence texts in sqlite3.txt." \
    "built from Debian's source package sqlite3 3.40.1-2+deb12u2;" \
    "compiled with: -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION." \
    "https://snapshot.debian.org/package/sqlite3/3.40.1-2+deb12u2/" \
    "qt6-base 6.4.2+dfsg-10, with qt6-base-no-opengl.patch"; do
    check "with SQLite, the read-me names: $text" yes "$(grep -qF -- "$text" <<<"$readme" && echo yes)"
done
note="sqlite3 3.40.1-2+deb12u2: Debian's packaging left out, its tarball not being available"
while IFS='|' read -r name change message; do
    rm -rf "$scratch/library"
    cp -r "$library" "$scratch/library"
    (cd "$scratch/library" && eval "$change")
    code=$(write "$here/notices_fixture" "$scratch/library-out" --library "$scratch/library")
    if [ -n "$message" ]; then
        check "SQLite $name: stops the writing" 1 "$code"
        check "SQLite $name: says what" yes "$(has "$scratch/error" "$message")"
    else
        said=$(tr -d '\r' <"$scratch/library-out/Read_Me.txt" | tr '\n' ' ' | tr -s ' ')
        check "SQLite $name: says so" "0 yes" "$code $(grep -qF "3.40.1-2+deb12u2, its upstream \
tarball only (Debian's packaging left out" <<<"$said" && echo yes)"
    fi
done <<CASES
without its dedication|rm LICENSE.md|its licence file LICENSE.md is not kept
without source.txt|rm source.txt|no source.txt kept with the library
not saying how it was compiled|sed -i '/^options=/d' source.txt|source.txt: no options
built from the upstream tarball alone|echo "$note" >source-note.txt|
CASES
finish
