# Sourced by the builds of Windows libraries from Debian's sources (build-qt.sh,
# build-sqlite.sh, build-mosquitto.sh), as root.

# The packages of PACKAGES... that are not installed yet.
install_missing() {
    local package missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
            missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        apt-get update -q
        apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

# The cache's answer, before any work: with --cached (ARGUMENT) the build's folder or exit 1;
# where it is built, its folder; else the build goes on holding the cache's lock for it, so
# that one build of it runs at a time (a second waits, and ends if the first built it). Needs
# $cache, $prefix and a function built.
cached_or_locked() { # NAME (the script's, without .sh), WHAT it builds, ARGUMENT
    local name=$1 what=$2
    if [ "$3" = --cached ]; then
        built && echo "$prefix" && exit 0
        exit 1
    fi
    if built; then
        echo "$prefix"
        exit 0
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "$name.sh: building $what for Windows needs root (packages, $cache)." >&2
        exit 1
    fi
    mkdir -p "$cache"
    exec 9>"$cache/$name.lock"
    if ! flock -n 9; then
        echo "$name.sh: another build of $what for Windows is running; waiting for it." >&2
        flock 9
        if built; then
            echo "$prefix"
            exit 0
        fi
    fi
}

# Debian's source index, for "apt-get source": the security archive too, whose fixes are in
# what Debian installs now (OpenSSL's). Written again where an older one lacks it.
debian_sources() {
    local list=/etc/apt/sources.list.d/alarm-decoder-src.sources text
    text=$(cat <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
)
    [ "$(cat "$list" 2>/dev/null)" != "$text" ] || return 0
    echo "$text" >"$list"
    apt-get update -q
}

# Debian's source of a package into a work folder. Where Debian's archive cannot give it (this
# project's CI mirror lacks some add-on modules' tarballs), the upstream tarball that Debian's
# source is made of is taken from Ubuntu's archive, which carries the same file, and checked
# against the checksum in Debian's signed index (where Ubuntu still carries that version); Debian's
# packaging is then left out, and source-note.txt beside the source says so.
fetch_source() { # package, version, work dir
    (cd "$3" && apt-get source -q "$1=$2" >/dev/null 2>&1) && return
    local line url file hash
    apt-get source --print-uris -q "$1=$2" | grep "orig.tar" | while read -r line; do
        read -r url file _ hash <<<"$line"
        # Its signature, where upstream signs: the checksum below vouches for the tarball.
        [[ $file != *.asc ]] || continue
        url=${url//\'/}
        curl -fsS --retry 3 -o "$3/$file" "$url" 2>/dev/null ||
            curl -fsS --retry 3 -o "$3/$file" \
                "http://archive.ubuntu.com/ubuntu/pool/universe/${1:0:1}/$1/$file"
        echo "${hash#SHA256:}  $3/$file" | sha256sum --check --quiet
        mkdir -p "$3/$1-$(echo "$2" | sed 's/-[^-]*$//')"
        tar -xf "$3/$file" -C "$3/$1-$(echo "$2" | sed 's/-[^-]*$//')" --strip-components=1
    done
    echo "$1 $2: Debian's packaging left out, its tarball not being available" \
        >"$3/source-note.txt"
}
