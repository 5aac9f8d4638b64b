#!/usr/bin/env bash
# Runs a command against a CUPS scheduler of its own whose default destination is a cups-pdf
# queue. The scheduler listens on a socket in a fresh folder and is stopped afterwards; the
# machine's own scheduler and queues are left alone.
#
# The queue's A4 and US Letter sheets have margins of their own, as a real printer's have: 18
# points left and right, 6 at the top and bottom (ALARM_PDF_MARGINS_PT: left, top, right,
# bottom), which leave A4 just high enough for a printed help page.
#
# The command sees CUPS_SERVER (the socket), ALARM_PDF_QUEUE, ALARM_PDF_PPD, ALARM_PDF_DIR
# (where printed PDFs land) and ALARM_SPOOL_DIR (where the scheduler keeps each job's document
# as the program handed it over, as d<job id, five digits>-001). Exits 77, counted as skipped,
# where this cannot be set up.
set -u

skip() {
    echo "SKIPPED: $*" >&2
    exit 77
}

[ "$(id -u)" -eq 0 ] || skip "the cups-pdf backend needs root to run a scheduler of our own"
command -v cupsd >/dev/null || command -v /usr/sbin/cupsd >/dev/null || skip "cupsd is not installed"
[ -x /usr/lib/cups/backend/cups-pdf ] || skip "printer-driver-cups-pdf is not installed"
cups_pdf_ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
[ -f "$cups_pdf_ppd" ] || skip "the cups-pdf PPD is missing"

root=$(mktemp -d /tmp/alarm-cups.XXXXXX)
chmod 755 "$root"
queue="AlarmDecoderPDF$$"
mkdir -p "$root"/{etc/ppd,spool/tmp,cache,state,log,pdf}
chmod 1777 "$root/spool/tmp"
chmod 777 "$root/pdf"
ppd=$root/margins.ppd
sed -e 's|^\*ImageableArea A4/A4: .*|*ImageableArea A4/A4: "18 6 577 836"|' \
    -e 's|^\*ImageableArea Letter/US Letter: .*|*ImageableArea Letter/US Letter: "18 6 594 786"|' \
    "$cups_pdf_ppd" >"$ppd"

cat >"$root/etc/cups-files.conf" <<CONF
ServerRoot $root/etc
RequestRoot $root/spool
TempDir $root/spool/tmp
CacheDir $root/cache
StateDir $root/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
AccessLog $root/log/access_log
ErrorLog $root/log/error_log
PageLog $root/log/page_log
FileDevice No
Sandboxing Relaxed
Printcap $root/printcap
CONF
cat >"$root/etc/cupsd.conf" <<CONF
Listen $root/cups.sock
LogLevel info
PreserveJobFiles Yes
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
# cups-pdf reads the settings named by the device URI from a fixed place.
conf=/etc/cups/cups-pdf-$queue.conf
cat >"$conf" <<CONF
Out $root/pdf
AnonDirName $root/pdf
Label 1
CONF

cupsd_pid=
cleanup() {
    [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
    rm -f "$conf"
    rm -rf "$root"
}
trap cleanup EXIT

/usr/sbin/cupsd -f -c "$root/etc/cupsd.conf" -s "$root/etc/cups-files.conf" &
cupsd_pid=$!

export CUPS_SERVER="$root/cups.sock"
unset PRINTER LPDEST
for _ in $(seq 100); do
    lpstat -r >/dev/null 2>&1 && break
    sleep 0.1
done
lpstat -r >/dev/null 2>&1 || { cat "$root/log/error_log" >&2; skip "the scheduler did not start"; }

lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P "$ppd" || skip "could not add the cups-pdf queue"
lpadmin -d "$queue" || skip "could not make the queue the default"

export ALARM_PDF_QUEUE="$queue" ALARM_PDF_URI="cups-pdf:/$queue" ALARM_PDF_PPD="$ppd" ALARM_PDF_DIR="$root/pdf" \
    ALARM_SPOOL_DIR="$root/spool" ALARM_PDF_MARGINS_PT="18 6 18 6"
# libcups prefers a default from the user's lpoptions; point HOME at a clean folder.
export HOME="$root"
. "$(dirname "$0")/../support/session_bus.sh"
no_session_bus
"$@"
status=$?
if [ $status -ne 0 ]; then
    echo "--- scheduler log ---" >&2
    tail -n 40 "$root/log/error_log" >&2
fi
exit $status
