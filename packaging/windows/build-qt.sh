#!/usr/bin/env bash
# Builds a static Qt for 64-bit Windows from Debian's own qt6-base source (the version the
# Linux build uses), with Debian's Linux Qt as host tools. The result goes to a cache folder
# outside the clone and is reused while the source version and these options are unchanged.
# Prints the install prefix on its last line. With --cached it only looks: the prefix when
# that Qt is built, otherwise nothing and exit code 1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${ALARM_WINDOWS_CACHE:-/var/cache/alarm-decoder}
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)

options=(
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    # Debian's tarball lacks the wintab headers.
    -DFEATURE_tabletevent=OFF
)
key=$( (echo "$version"; printf '%s\n' "${options[@]}"; cat "$here/mingw-w64-x86_64.cmake") \
    | sha256sum | cut -c1-12)
prefix=$cache/qt6-win64-$key
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
if [ "${1:-}" = --cached ]; then
    exit 1
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "build-qt.sh: building Qt for Windows needs root (packages, $cache)." >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! dpkg-query -W -f='${Status}' g++-mingw-w64-x86-64-posix 2>/dev/null | grep -q "ok installed"; then
    apt-get update -q
    apt-get install -y -q --no-install-recommends g++-mingw-w64-x86-64-posix dpkg-dev
fi
src_list=/etc/apt/sources.list.d/alarm-decoder-src.sources
if [ ! -f "$src_list" ]; then
    cat >"$src_list" <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    apt-get update -q
fi

work=$cache/work-$key
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && apt-get source -q "qt6-base=$version" >/dev/null)
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
# A fix the build cannot do without, so no finished Qt lacks it: the key needs not name it.
patch -d "$source_dir" -p1 -s <"$here/qt6-base-no-opengl.patch"

cmake -S "$source_dir" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >"$work/configure.log"
nice -n 10 cmake --build "$work/build" >"$work/build.log"
cmake --install "$work/build" >"$work/install.log"
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
