# Sourced by the package tests that install the package on this machine.
#
# claim_machine: exits 77, counted as skipped, without root, or where the package is on the
# machine already in any state (it is a site's then, and left alone). snapshot: the files that
# a package and the system's answers to it touch, one path a line.

package=alarm-decoder

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

claim_machine() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: installing a package needs root"
        exit 77
    fi
    local status
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
    if [ -n "$status" ] && [ "${status:1:1}" != n ]; then
        echo "SKIP: $package is on this machine already ($status); it is left alone"
        exit 77
    fi
}

# Where a package's files and the system's answers to them (triggers: icon, menu and manual
# page caches) land; dpkg's and apt's own journals are left out, and so is the rest of /var,
# where other programs of the machine keep working meanwhile, and the queue settings that a
# print test (tests/print/with_cups_pdf.sh) running meanwhile on a shared machine adds.
snapshot() {
    find /usr /etc /opt /srv /var/lib /var/cache/man -xdev \
        \( -path /var/lib/dpkg/triggers -o -path /var/lib/dpkg/updates -o -path /var/lib/apt \
        -o -path /var/cache/apt -o -name '*-old' -path '/var/lib/dpkg/*' \
        -o -path '/etc/cups/cups-pdf-*.conf' \) -prune -o -print |
        LC_ALL=C sort
}
