#!/usr/bin/env bash
# Builds SQLite for 64-bit Windows, a static library, from Debian's own sqlite3 source package
# (the version the Linux build links): SQLite's own build tools make the single-file source
# (the amalgamation) on this machine, MinGW-w64 compiles it. A minute or two. The result goes to
# a cache folder outside the clone and is reused while the version and these options are
# unchanged; it is marked done only once installed, so a build stopped half way is redone. One
# build at a time: a second call waits for the first and uses its result. SQLite's licence and
# where it came from are kept in the prefix's share/provenance/sqlite3 for the notices.
# Prints the install prefix on its last line. With --cached it only looks: the prefix when
# that SQLite is built, otherwise nothing and exit code 1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${ALARM_WINDOWS_CACHE:-/var/cache/alarm-decoder}
. "$here/debian-source.sh"

# Debian's own options for its libsqlite3 (debian/rules), so that SQL and the API behave as on
# Linux, less those that load or add code nothing here uses (extension loading, full-text
# search, R-trees, sessions): a history file cannot bring code with it.
options=(
    -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION
    -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_SOUNDEX=1
    -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB
    -DSQLITE_ALLOW_ROWID_IN_VIEW -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1
    -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25
    -DSQLITE_ENABLE_STMTVTAB -DSQLITE_MAX_VARIABLE_NUMBER=250000
)
compiler=x86_64-w64-mingw32-gcc-posix

version=$(dpkg-query -W -f='${Version}' libsqlite3-dev 2>/dev/null || true)
key=$( (echo "$version"; printf '%s\n' "${options[@]}" "$compiler") | sha256sum | cut -c1-12)
prefix=$cache/sqlite3-win64-$key
built() { [ -n "$version" ] && [ -f "$prefix/.complete" ]; }

cached_or_locked build-sqlite SQLite "${1:-}"

export DEBIAN_FRONTEND=noninteractive
# The cross compiler; gcc, make and tclsh for SQLite's own tools; the version to build.
needed=(gcc-mingw-w64-x86-64-posix gcc make tcl dpkg-dev curl libsqlite3-dev)
install_missing "${needed[@]}"
debian_sources
# libsqlite3-dev may have been installed just now: the key follows its version.
if [ -z "$version" ]; then
    exec "$0" "$@"
fi

work=$cache/work-sqlite3-$key
rm -rf "$work" "$prefix"
mkdir -p "$work/build"
fetch_source sqlite3 "$version" "$work"
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "sqlite3-*" | head -n 1)
# The amalgamation as SQLite's release makes it: its configure and makefile, on this machine.
(cd "$work/build" && "$source_dir/configure" --disable-tcl >configure.log 2>&1 &&
    make sqlite3.c sqlite3.h sqlite3ext.h >make.log 2>&1) ||
    { tail -n 20 "$work/build/configure.log" "$work/build/make.log" >&2; exit 1; }
nice -n 10 "$compiler" "${options[@]}" -c "$work/build/sqlite3.c" -o "$work/build/sqlite3.o"
mkdir -p "$prefix/include" "$prefix/lib"
x86_64-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" "$work/build/sqlite3.o"
cp "$work/build/sqlite3.h" "$work/build/sqlite3ext.h" "$prefix/include/"

# What the notices are made from: SQLite's dedication to the public domain, Debian's copyright
# file when its packaging was there, and how this build was made.
provenance=$prefix/share/provenance/sqlite3
mkdir -p "$provenance"
licence_files=LICENSE.md
cp "$source_dir/LICENSE.md" "$provenance/"
if [ -f "$source_dir/debian/copyright" ]; then
    cp "$source_dir/debian/copyright" "$provenance/debian-copyright"
    licence_files+=" debian-copyright"
fi
[ ! -f "$work/source-note.txt" ] || cp "$work/source-note.txt" "$provenance/"
upstream=$(cat "$source_dir/VERSION")
printf '%s\n' "name=SQLite" "package=sqlite3" "version=$version" "upstream=$upstream" \
    "licence=public domain" "licence_files=$licence_files" "options=${options[*]}" \
    >"$provenance/source.txt"
rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
