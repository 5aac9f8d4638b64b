#!/usr/bin/env bash
# Builds a static Qt for 64-bit Windows from Debian's own sources (the versions the Linux
# build uses), with Debian's Linux Qt as host tools: qtbase first, then the add-on modules
# into the same prefix. The result goes to a cache folder outside the clone and is reused
# while the source versions and these options are unchanged; each step is marked done only
# once installed, so a build stopped half way is redone, never taken for finished. One build
# at a time: a second call waits for the first and uses its result.
# Prints the install prefix on its last line. With --cached it only looks: the prefix when
# that Qt is built, otherwise nothing and exit code 1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${ALARM_WINDOWS_CACHE:-/var/cache/alarm-decoder}
. "$here/debian-source.sh"
version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }

options=(
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    # Modbus TCP needs sockets. TLS stays as Qt builds it on Windows (Schannel): Qt 6.4.2's
    # TLS plugins do not compile without it, and nothing here links them.
    -DFEATURE_network=ON -DFEATURE_openssl=OFF
    # Debian's tarball lacks the wintab headers.
    -DFEATURE_tabletevent=OFF
)
# Add-on modules, built in this order: Debian source package and the -dev package whose
# version it must match.
modules=(qt6-serialport:qt6-serialport-dev qt6-serialbus:qt6-serialbus-dev)

base_version=$(version_of qt6-base-dev || true)
key=$( (echo "$base_version"; printf '%s\n' "${options[@]}"; cat "$here/mingw-w64-x86_64.cmake") \
    | sha256sum | cut -c1-12)
prefix=$cache/qt6-win64-$key

module_mark() { # source package, its version
    echo "$prefix/.complete-$1-$2"
}
built() {
    [ -n "$base_version" ] && [ -f "$prefix/.complete" ] || return 1
    local entry version
    for entry in "${modules[@]}"; do
        version=$(version_of "${entry#*:}") || return 1
        [ -f "$(module_mark "${entry%%:*}" "$version")" ] || return 1
    done
}

cached_or_locked build-qt Qt "${1:-}"

export DEBIAN_FRONTEND=noninteractive
needed=(g++-mingw-w64-x86-64-posix dpkg-dev ninja-build cmake curl qt6-base-dev)
for entry in "${modules[@]}"; do needed+=("${entry#*:}"); done
install_missing "${needed[@]}"
debian_sources
# The packages above may have been installed just now: the key follows qtbase's version.
if [ -z "$base_version" ]; then
    exec "$0" "$@"
fi

# Keeps what the packages' licence notices are made from: the source's licence and attribution
# files and the list of source files the build read (compiled or included), so the notices
# cover exactly what went into the libraries.
keep_provenance() { # name, source dir, build dir, Debian version, patch or ""
    local out=$prefix/share/provenance/$1
    rm -rf "$out"
    mkdir -p "$out/source"
    (cd "$2" && find . \( -name qt_attribution.json -o -iname 'LICENSE*' -o -iname 'COPYING*' \
        -o -iname 'NOTICE*' -o -path './LICENSES/*' -o -path './debian/copyright' \) -type f \
        -print0 | xargs -0 -r cp --parents -t "$out/source")
    # The licence files an attribution names, whatever they are called.
    (cd "$2" && find . -name qt_attribution.json -print0 | xargs -0 -r /usr/bin/python3 -c '
import json, os, sys
for path in sys.argv[1:]:
    try:
        # Some hold tabs inside their strings, which strict JSON refuses.
        data = json.load(open(path, encoding="utf-8"), strict=False)
    except ValueError as error:
        sys.exit(f"{path}: {error}")
    for entry in data if isinstance(data, list) else [data]:
        names = entry.get("LicenseFiles") or [entry.get("LicenseFile")]
        for name in filter(None, names):
            name = os.path.normpath(os.path.join(os.path.dirname(path), name))
            if os.path.isfile(name):
                print(name)
' | sort -u | xargs -r cp --parents -t "$out/source")
    { ninja -C "$3" -t deps | sed -n 's/^    //p'
      ninja -C "$3" -t compdb | sed -n 's/^ *"file": "\(.*\)",\?$/\1/p'; } | sort -u |
        (cd "$3" && xargs -r realpath -m) | sed -n "s|^$2/||p" | sort -u >"$out/files-read.txt"
    printf 'package=%s\nversion=%s\npatch=%s\n' "$1" "$4" "${5:+$(basename "$5")}" \
        >"$out/source.txt"
    [ -z "$5" ] || cp "$5" "$out/"
    [ ! -f "$(dirname "$2")/source-note.txt" ] || cp "$(dirname "$2")/source-note.txt" "$out/"
}

# Builds and installs one source package into the prefix. A build that finished is kept in
# the work folder until installed, so an install step that failed needs no second build.
build_package() { # package, version, patch or "", cmake options...
    local package=$1 version=$2 patch=$3 work=$cache/work-$key-$1 source_dir
    shift 3
    if [ ! -f "$work/built-$version" ]; then
        rm -rf "$work"
        mkdir -p "$work"
        fetch_source "$package" "$version" "$work"
        source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
        [ -z "$patch" ] || patch -d "$source_dir" -p1 -s <"$patch"
        cmake -S "$source_dir" -B "$work/build" -G Ninja "$@" \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DCMAKE_INSTALL_PREFIX="$prefix" >"$work/configure.log"
        nice -n 10 cmake --build "$work/build" >"$work/build.log"
        touch "$work/built-$version"
    fi
    source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
    cmake --install "$work/build" >"$work/install.log"
    keep_provenance "$package" "$source_dir" "$work/build" "$version" "$patch"
}

if [ ! -f "$prefix/.complete" ]; then
    rm -rf "$prefix"
    # A fix the build cannot do without, so no finished Qt lacks it: the key needs not name it.
    build_package qt6-base "$base_version" "$here/qt6-base-no-opengl.patch" \
        -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" "${options[@]}"
    touch "$prefix/.complete"
    rm -rf "$cache/work-$key-qt6-base"
fi

for entry in "${modules[@]}"; do
    package=${entry%%:*}
    version=$(version_of "${entry#*:}")
    [ ! -f "$(module_mark "$package" "$version")" ] || continue
    rm -f "$prefix/.complete-$package-"*
    build_package "$package" "$version" "" \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    touch "$(module_mark "$package" "$version")"
    rm -rf "$cache/work-$key-$package"
done
echo "$prefix"
