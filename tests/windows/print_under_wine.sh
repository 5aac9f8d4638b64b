#!/usr/bin/env bash
# Prints from the Windows program under Wine through a CUPS scheduler of its own, as a user
# would: Help, Ostrel Help, then the Print button, clicked with xdotool (DISPLAY and WINEPREFIX
# set up by script/windows-test). The scheduler (tests/print/with_cups_pdf.sh) has a cups-pdf
# queue as its default and keeps every document it is handed; Wine finds it through
# CUPS_SERVER and hands it PostScript. Checks: one job per page, the help lines, the page label
# and a Windows-1252 file's accented letters as text, no raster image; the page at its size on
# screen on A4 and shrunk to US Letter, at the printable area's top left; no printer, and the
# queue removed between two pages, give the error box and the window back. One line per check,
# then "print_under_wine: N passed, M failed"; the exit code is the number failed, 77 where no
# scheduler of its own can run.
# Usage: print_under_wine.sh alarm_decoder.exe
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${ALARM_PDF_QUEUE:-}" ]; then
    "$here/../print/with_cups_pdf.sh" "$0" "$@"
    status=$?
    [ $status -eq 77 ] && echo "print_under_wine: skipped"
    exit $status
fi
exe=$1
: "${DISPLAY:?needs an X display}" "${WINEPREFIX:?needs a Wine prefix}"
. "$here/checks.sh" print_under_wine
. "$here/driving.sh"

queue=$ALARM_PDF_QUEUE
scheduler=$CUPS_SERVER
access_log=$(dirname "$scheduler")/log/access_log
read -r margin_left margin_top _ margin_bottom <<<"$ALARM_PDF_MARGINS_PT"
scratch=$(mktemp -d)
run=$scratch/run
mkdir "$run"
app=
proxy=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$proxy" ] && kill "$proxy" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
cp "$exe" "$run/"

# Windows-1252, CR LF: the caption, an accented line, then L3 to L57: two pages.
{
    printf 'Wine print test\r\n'
    printf 'Gr\xf6\xdfe caf\xe9 na\xefve \xc5ngstr\xf6m\r\n'
    for I in $(seq 3 57); do printf 'L%d\r\n' "$I"; done
} >"$run/HelpStr_01.txt"
accented="Größe café naïve Ångström"

add_queue() {
    lpadmin -p "$queue" -E -v "$ALARM_PDF_URI" -P "$ALARM_PDF_PPD" && lpadmin -d "$queue"
}
received() { grep -c 'Send-Document successful-ok' "$access_log"; }
# Waits until the scheduler has received Count more documents than Before, and has printed
# them all; says how many seconds the documents took from Since, the moment of the click.
wait_for_jobs() { # before, count, since
    local deadline=$((SECONDS + 120))
    while [ "$(received)" -lt $(($1 + $2)) ] && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
    job_seconds=$(echo "$(date +%s.%N) - $3" | bc)
    while [ -n "$(lpstat -o "$queue" 2>/dev/null)" ] && [ $SECONDS -lt $deadline ]; do
        sleep 0.2
    done
}
pdfs() { find "$ALARM_PDF_DIR" -name '*.pdf' | sort -t_ -k2 -n; }
# The document Wine handed to the scheduler for the job that printed Pdf.
spooled() { # pdf
    local id
    id=$(basename "$1" | sed -n 's/^job_\([0-9]*\)-.*/\1/p')
    printf '%s/d%05d-001' "$ALARM_SPOOL_DIR" "$id"
}
# The ink's box on the page at 96 pixels an inch: left top width height.
ink_box() { # pdf
    pdftoppm -q -r 96 -gray -singlefile "$1" "$scratch/page"
    python3 - "$scratch/page.pgm" <<'PY'
import sys
magic, size, _, pixels = open(sys.argv[1], "rb").read().split(b"\n", 3)
width, height = map(int, size.split())
rows = [y for y in range(height) if min(pixels[y * width : (y + 1) * width]) < 245]
columns = [x for x in range(width) if min(pixels[x::width]) < 245]
print(columns[0], rows[0], columns[-1] - columns[0] + 1, rows[-1] - rows[0] + 1, width, height)
PY
}
near() { # value, want, tolerance
    echo "$1 $2 $3" | awk '{ d = $1 - $2; if (d < 0) d = -d; exit !(d <= $3) }' && echo yes || echo "$1"
}

start_program() {
    (cd "$run" && exec "$here/wine_run.sh" ./"$(basename "$exe")") &
    app=$!
    main=$(window "^Decode Errormessage" 60)
    help=
    [ -n "$main" ] || return 1
    activate "$main"
    key alt+h o
    help=$(window "^Wine print test$" 20)
    [ -n "$help" ]
}
end_program() {
    activate "$main"
    key alt+f e
    for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    app=
}
click_print() {
    activate "$help"
    clicked=$(date +%s.%N)
    xdotool mousemove --window "$help" 440 432 click 1
}
# The error box after a failed print, its text, and the help list put back, caption line first.
expect_error_box() { # name, text pattern
    local box text
    box=$(window "^alarm_decoder$" 60)
    check "$1: error box" yes "$([ -n "$box" ] && echo yes || echo no)"
    [ -n "$box" ] || return
    text=$(copied | sed -n 4p)
    check "$1: error text" yes "$([[ $text =~ $2 ]] && echo yes || echo "$text")"
    key Return
    gone "$box"
    activate "$help"
    xdotool mousemove --window "$help" 40 14 click 1
    sleep 0.3
    check "$1: help list put back" "Wine print test" "$(copied)"
}
# Prints the two pages on the queue's default paper and checks what the scheduler got.
print_on() { # paper, its name in pdfinfo, sheet size at 96 dpi, the page's height on it
    local paper=$1 page_size=$2 sheet=$3 height=$4 before pdf text box I=0
    lpadmin -p "$queue" -o PageSize="$paper"
    find "$ALARM_PDF_DIR" -name '*.pdf' -delete
    start_program || { check "$paper: help window" yes no; return; }
    client_width=$(xwininfo -id "$help" | sed -n 's/ *Width: //p')
    for run_number in cold warm; do
        before=$(received)
        find "$ALARM_PDF_DIR" -name '*.pdf' -delete
        click_print
        wait_for_jobs "$before" 2 "$clicked"
        printf '     %s, %s: both pages handed to the scheduler %.1f s after the click\n' \
            "$paper" "$run_number" "$job_seconds"
    done
    end_program
    check "$paper: one job per page" 2 "$(pdfs | wc -l)"
    for pdf in $(pdfs); do
        I=$((I + 1))
        check "$paper, page $I: handed over as PostScript" "%!PS" "$(head -c 4 "$(spooled "$pdf")")"
        ps2pdf "$(spooled "$pdf")" "$scratch/handed.pdf"
        text=$(pdftotext "$scratch/handed.pdf" - | sed 's/^ *//; s/ *$//')
        check "$paper, page $I: its label" yes "$(grep -qx "Page $I" <<<"$text" && echo yes || echo no)"
        check "$paper, page $I: no other label" no \
            "$(grep -qx "Page $((3 - I))" <<<"$text" && echo yes || echo no)"
        if [ $I -eq 1 ]; then
            check "$paper, page 1: caption line, accented letters and L56 as text" yes \
                "$(grep -qx "Wine print test" <<<"$text" && grep -qx "$accented" <<<"$text" &&
                    grep -qx L56 <<<"$text" && echo yes || echo "$text" | head -n 5)"
        else
            check "$paper, page 2: L57 as text" yes "$(grep -qx L57 <<<"$text" && echo yes || echo no)"
        fi
        check "$paper, page $I: no raster image" 0 "$(pdfimages -list "$scratch/handed.pdf" | tail -n +3 | wc -l)"
        check "$paper, page $I: paper" yes \
            "$(pdfinfo "$pdf" | grep -q "Page size: *$page_size" && echo yes || echo no)"
        read -r left top width ink_height sheet_width sheet_height <<<"$(ink_box "$pdf")"
        check "$paper, page $I: sheet" "$sheet" "${sheet_width}x$sheet_height"
        check "$paper, page $I: at the printable area's left" yes \
            "$(near "$left" "$(echo "$margin_left * 96 / 72" | bc -l)" 2)"
        check "$paper, page $I: at the printable area's top" yes \
            "$(near "$top" "$(echo "$margin_top * 96 / 72" | bc -l)" 2)"
        check "$paper, page $I: height" yes "$(near "$ink_height" "$height" 3)"
        check "$paper, page $I: width" yes \
            "$(near "$width" "$(echo "$client_width * $height / 1102" | bc -l)" 3)"
    done
}

print_on A4 "595 x 842 pts" 794x1123 1102
letter_height=$(echo "(792 - $margin_top - $margin_bottom) * 96 / 72" | bc -l)
print_on Letter "612 x 792 pts" 816x1056 "$letter_height"
lpadmin -p "$queue" -o PageSize=A4

# No printer at all: Wine has no default printer.
lpadmin -x "$queue"
if start_program; then
    click_print
    expect_error_box "no printer" "^There is no default printer currently selected\.$"
    end_program
else
    check "no printer: help window" yes no
fi
add_queue

# The queue removed between two pages: the second job's request is held until it is gone.
python3 "$here/cups_hold.py" "$scratch/hold.sock" "$scheduler" 2 "$scratch/held" "$scratch/go" &
proxy=$!
for _ in $(seq 100); do [ -S "$scratch/hold.sock" ] && break; sleep 0.05; done
export CUPS_SERVER=$scratch/hold.sock
if start_program; then
    before=$(received)
    click_print
    for _ in $(seq 1200); do [ -e "$scratch/held" ] && break; sleep 0.05; done
    for _ in $(seq 100); do [ "$(received)" -gt "$before" ] && break; sleep 0.05; done
    check "removed between pages: the first page went out first" 1 $(($(received) - before))
    CUPS_SERVER=$scheduler lpadmin -x "$queue"
    touch "$scratch/go"
    expect_error_box "removed between pages" "^The printer \"$queue\" did not take the page"
    end_program
else
    check "removed between pages: help window" yes no
fi
export CUPS_SERVER=$scheduler
add_queue
finish
