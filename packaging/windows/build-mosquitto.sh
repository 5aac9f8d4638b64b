#!/usr/bin/env bash
# Builds libmosquitto for 64-bit Windows, a static library with TLS through OpenSSL, both from
# Debian's own source packages (the versions Debian 12 installs now: its security fixes with
# them), with MinGW-w64. Only what a TLS client needs: OpenSSL's two libraries without their
# programs, engines, loadable modules, legacy algorithms or deprecated interfaces; libmosquitto
# alone, without the broker, its clients, cJSON, websockets, SRV look-ups or threads (the
# program drives it from its own event loop). A few minutes. The result goes to a cache folder
# outside the clone and is reused while the versions and these options are unchanged; each
# library is marked done only once installed, so a build stopped half way is redone from the
# library it stopped in. One build at a time: a second call waits for the first and uses its
# result. Each library's licence and where it came from are kept in the prefix's
# share/provenance/<package> for the notices.
# Prints the install prefix on its last line. With --cached it only looks: the prefix when
# these libraries are built, otherwise nothing and exit code 1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${ALARM_WINDOWS_CACHE:-/var/cache/alarm-decoder}
. "$here/debian-source.sh"

triple=x86_64-w64-mingw32
compiler=$triple-gcc-posix
# TLS 1.2 and 1.3 with today's ciphers and certificates, and what libmosquitto calls (OCSP,
# PSK, its password prompt): not the algorithms and formats no broker's TLS uses (CMS,
# time-stamps, certificate transparency, CMP, SM2/3/4, legacy ciphers and digests), which
# also keeps the build short. OpenSSL 3.0 has no switch for its programs and manuals: only
# its two libraries are made.
openssl_options=(
    mingw64 no-shared no-tests no-module no-dso no-engine no-legacy no-deprecated no-comp
    no-srp no-dtls no-sctp no-srtp no-ssl3 no-weak-ssl-ciphers no-ssl-trace no-nextprotoneg
    no-cms no-ts no-ct no-cmp no-rfc3779 no-ec2m no-sm2 no-sm3 no-sm4 no-aria no-bf no-camellia
    no-cast no-idea no-md4 no-mdc2 no-rc2 no-rc4 no-rc5 no-seed no-whirlpool no-ocb no-siv
    no-siphash no-scrypt
)
# Where OpenSSL looks for its configuration (openssl.cnf), engines and modules on Windows: where
# only administrators write, as OpenSSL's own Windows builds have it. Given to make: Configure,
# running on Linux, takes a Windows path for a relative one. The libraries read no certificates
# from there (CA_File names them), and this build loads no engines or modules.
ssl_dir="C:/Program Files/Common Files/SSL"
openssl_dirs=(OPENSSLDIR="$ssl_dir" ENGINESDIR="$ssl_dir/engines-3"
    MODULESDIR="$ssl_dir/ossl-modules")
mosquitto_options=(
    -DCMAKE_BUILD_TYPE=Release -DWITH_STATIC_LIBRARIES=ON -DWITH_TLS=ON -DWITH_TLS_PSK=ON
    -DWITH_EC=ON -DWITH_THREADING=OFF -DWITH_SRV=OFF -DWITH_CJSON=OFF -DWITH_WEBSOCKETS=OFF
    -DWITH_BROKER=OFF -DWITH_CLIENTS=OFF -DWITH_APPS=OFF -DWITH_PLUGINS=OFF -DWITH_LIB_CPP=OFF
    -DDOCUMENTATION=OFF -DWITH_DLT=OFF
)

# The version apt installs now: what a fresh machine's Linux build links.
candidate() {
    apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -v none || true
}
openssl_version=$(candidate libssl-dev)
mosquitto_version=$(candidate libmosquitto-dev)
key=$( (echo "$openssl_version" "$mosquitto_version"; printf '%s\n' "${openssl_options[@]}" \
    "${openssl_dirs[@]}" "${mosquitto_options[@]}" "$compiler") | sha256sum | cut -c1-12)
prefix=$cache/mosquitto-win64-$key
built() { [ -n "$openssl_version" ] && [ -n "$mosquitto_version" ] && [ -f "$prefix/.complete" ]; }

cached_or_locked build-mosquitto libmosquitto "${1:-}"

export DEBIAN_FRONTEND=noninteractive
# The cross compiler; perl and make for OpenSSL's build, cmake for mosquitto's.
needed=(gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 perl make cmake dpkg-dev curl)
install_missing "${needed[@]}"
debian_sources
# Without package lists there is no version yet: the key follows the versions.
if [ -z "$openssl_version" ] || [ -z "$mosquitto_version" ]; then
    apt-get update -q
    openssl_version=$(candidate libssl-dev)
    mosquitto_version=$(candidate libmosquitto-dev)
    [ -n "$openssl_version" ] && [ -n "$mosquitto_version" ] ||
        { echo "build-mosquitto.sh: apt knows no libssl-dev or libmosquitto-dev." >&2; exit 1; }
    exec "$0" "$@"
fi

work=$cache/work-mosquitto-$key
log=$work/build.log
mkdir -p "$work" "$prefix"
failed() { tail -n 30 "$log" >&2; exit 1; }

unpacked() { # package, version: the source folder in a fresh work folder
    rm -rf "$work/$1"
    mkdir -p "$work/$1"
    fetch_source "$1" "$2" "$work/$1"
    find "$work/$1" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1
}

provenance() { # package, source folder, name, upstream, licence, how built, options,
    # licence files...
    local folder=$prefix/share/provenance/$1 kept=() file
    rm -rf "$folder"
    mkdir -p "$folder"
    for file in "${@:8}"; do
        cp "$2/$file" "$folder/"
        kept+=("$(basename "$file")")
    done
    if [ -f "$2/debian/copyright" ]; then
        cp "$2/debian/copyright" "$folder/debian-copyright"
        kept+=(debian-copyright)
    fi
    [ ! -f "$work/$1/source-note.txt" ] || cp "$work/$1/source-note.txt" "$folder/"
    local version=$openssl_version
    [ "$1" = openssl ] || version=$mosquitto_version
    printf '%s\n' "name=$3" "package=$1" "version=$version" "upstream=$4" "licence=$5" \
        "licence_files=${kept[*]}" "build=$6" "options=$7" >"$folder/source.txt"
}

started=$SECONDS
if [ ! -f "$prefix/.openssl-complete" ]; then
    source_dir=$(unpacked openssl "$openssl_version")
    # The two libraries and their headers, installed by hand: make's install rules would build
    # the programs' helper library too.
    (cd "$source_dir" &&
        nice -n 15 ./Configure "${openssl_options[@]}" --prefix="$prefix" --libdir=lib \
            CC="$compiler" AR=$triple-ar RANLIB=$triple-ranlib RC=$triple-windres &&
        nice -n 15 make "${openssl_dirs[@]}" build_generated &&
        nice -n 15 make -j"$(nproc)" "${openssl_dirs[@]}" libcrypto.a libssl.a) >"$log" 2>&1 ||
        failed
    mkdir -p "$prefix/include" "$prefix/lib"
    cp -r "$source_dir/include/openssl" "$prefix/include/"
    cp "$source_dir/libcrypto.a" "$source_dir/libssl.a" "$prefix/lib/"
    provenance openssl "$source_dir" OpenSSL "$(cd "$source_dir" && . ./VERSION.dat &&
        echo "$MAJOR.$MINOR.$PATCH")" Apache-2.0 "its Configure and make given" \
        "${openssl_options[*]} ${openssl_dirs[*]}" LICENSE.txt
    touch "$prefix/.openssl-complete"
    echo "build-mosquitto.sh: OpenSSL built in $((SECONDS - started)) s" >&2
fi

started=$SECONDS
source_dir=$(unpacked mosquitto "$mosquitto_version")
# The library's target alone, installed by hand: its install rules would want the shared one.
# FindOpenSSL reads a MinGW build's libraries from LIB_EAY and SSL_EAY.
(cd "$work" && nice -n 15 cmake -S "$source_dir" -B "$work/mosquitto-build" \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" "${mosquitto_options[@]}" \
    -DOPENSSL_USE_STATIC_LIBS=ON -DOPENSSL_INCLUDE_DIR="$prefix/include" \
    -DLIB_EAY="$prefix/lib/libcrypto.a" -DSSL_EAY="$prefix/lib/libssl.a" &&
    nice -n 15 cmake --build "$work/mosquitto-build" --target libmosquitto_static \
        -j"$(nproc)") >"$log" 2>&1 || failed
cp "$work/mosquitto-build/lib/libmosquitto_static.a" "$prefix/lib/libmosquitto.a"
cp "$source_dir/include/mosquitto.h" "$source_dir/include/mqtt_protocol.h" "$prefix/include/"
upstream=$(sed -n 's/^#define LIBMOSQUITTO_\(MAJOR\|MINOR\|REVISION\) \([0-9]*\)$/\2/p' \
    "$source_dir/include/mosquitto.h" | paste -sd.)
# uthash, a header the library compiles in, has its licence in its first comment.
sed -n '1,/\*\//p' "$source_dir/deps/uthash.h" >"$source_dir/uthash-licence.txt"
provenance mosquitto "$source_dir" "Eclipse Mosquitto's libmosquitto" "$upstream" \
    "EPL-2.0 or EDL-1.0" "its CMake build, the library's target alone, given" \
    "${mosquitto_options[*]}" LICENSE.txt epl-v20 edl-v10 NOTICE.md uthash-licence.txt
echo "build-mosquitto.sh: libmosquitto built in $((SECONDS - started)) s" >&2
rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
