# Sourced by the builds of Windows libraries from Debian's sources (build-qt.sh,
# build-sqlite.sh), as root.

# Debian's source index, for "apt-get source".
debian_sources() {
    local list=/etc/apt/sources.list.d/alarm-decoder-src.sources
    [ ! -f "$list" ] || return 0
    cat >"$list" <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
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
