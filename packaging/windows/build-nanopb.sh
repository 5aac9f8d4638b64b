#!/usr/bin/env bash
# Keeps nanopb's run-time for 64-bit Windows from Debian's own nanopb source package (the
# version whose generator and libnanopb-dev the Linux build uses, so that the generated code and
# the run-time agree): its three C files and their headers, which the program's own build
# compiles with MinGW-w64 beside the Sparkplug payloads (alarm_decoder/sparkplug). Seconds. The
# result goes to a cache folder outside the clone and is reused while the version is
# unchanged; it is marked done only once kept, so a run stopped half way is redone. One at a
# time: a second call waits for the first and uses its result. nanopb's licence and where it
# came from are kept in the prefix's share/provenance/nanopb for the notices.
# Prints the prefix (its src/ holds the run-time) on its last line. With --cached it only
# looks: the prefix when it is kept, otherwise nothing and exit code 1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${ALARM_WINDOWS_CACHE:-/var/cache/alarm-decoder}
. "$here/debian-source.sh"

runtime=(pb.h pb_common.h pb_common.c pb_encode.h pb_encode.c pb_decode.h pb_decode.c)
version=$(dpkg-query -W -f='${Version}' libnanopb-dev 2>/dev/null || true)
key=$( (echo "$version"; printf '%s\n' "${runtime[@]}") | sha256sum | cut -c1-12)
prefix=$cache/nanopb-win64-$key
built() { [ -n "$version" ] && [ -f "$prefix/.complete" ]; }

cached_or_locked build-nanopb nanopb "${1:-}"

export DEBIAN_FRONTEND=noninteractive
install_missing dpkg-dev curl nanopb libnanopb-dev
debian_sources
# libnanopb-dev may have been installed just now: the key follows its version.
if [ -z "$version" ]; then
    exec "$0" "$@"
fi

work=$cache/work-nanopb-$key
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/src"
fetch_source nanopb "$version" "$work"
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "nanopb-*" | head -n 1)
for file in "${runtime[@]}"; do
    cp "$source_dir/$file" "$prefix/src/"
done

# What the notices are made from: nanopb's licence, Debian's copyright file when its packaging
# was there, and how this build uses it.
provenance=$prefix/share/provenance/nanopb
mkdir -p "$provenance"
cp "$source_dir/LICENSE.txt" "$provenance/"
licence_files=LICENSE.txt
if [ -f "$source_dir/debian/copyright" ]; then
    cp "$source_dir/debian/copyright" "$provenance/debian-copyright"
    licence_files+=" debian-copyright"
fi
[ ! -f "$work/source-note.txt" ] || cp "$work/source-note.txt" "$provenance/"
upstream=${version%-*}
printf '%s\n' "name=nanopb" "package=nanopb" "version=$version" "upstream=$upstream" \
    "licence=zlib" "licence_files=$licence_files" \
    "build=the program's own build compiles its run-time with the program's compiler options" \
    "options=${runtime[*]}, nanopb's own options at their defaults" >"$provenance/source.txt"
rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
