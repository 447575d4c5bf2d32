#!/bin/sh
# Starts the real program in a virtual X server as a file manager would, with a source bitmap as its
# argument, and saves a screenshot of the window. Checks that nothing was converted on start, that
# Alt+C then writes the JPEG beside the source, and that a path typed into the source field converts
# too; each JPEG must decode at the source's size.
#
# usage: real_window_test.sh QUORVANEL WINDOW_GRAB SOURCE.bmp WIDTHxHEIGHT WORK_FOLDER SCREENSHOT.png
# Exits 77 (skipped) when xvfb-run, xdotool or djpeg is missing.
set -eu

if [ -z "${QUORVANEL_IN_XVFB:-}" ]; then
    for tool in xvfb-run xdotool djpeg; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "skipped: $tool is missing (Debian packages xvfb, xauth, xdotool, libjpeg-turbo-progs)"
            exit 77
        fi
    done
    QUORVANEL_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" sh "$0" "$@"
fi

quorvanel=$1 grab=$2 bitmap=$3 size=$4 work=$5 screenshot=$6
rm -rf "$work"
mkdir -p "$work"
cp "$bitmap" "$work/casa.bmp"
cp "$bitmap" "$work/tecleada.bmp"

# Waits for a JPEG to be written and checks that it decodes at the source's size.
expect_jpeg() {
    tries=0
    while [ ! -s "$1" ] && [ "$tries" -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    [ -s "$1" ] || { echo "FAIL: no JPEG written to $1"; exit 1; }
    header=$(djpeg -pnm "$1" | head -n 2 | tr '\n' ' ')
    expected="P6 $(echo "$size" | tr x ' ') "
    [ "$header" = "$expected" ] || { echo "FAIL: $1 decodes with header '$header', expected '$expected'"; exit 1; }
}

QT_QPA_PLATFORM=xcb "$quorvanel" "$work/casa.bmp" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvanel$' | head -n 1)
[ -n "$window" ] || { echo "FAIL: the window did not appear"; exit 1; }
xdotool windowfocus --sync "$window"
sleep 0.5
"$grab" "$window" "$screenshot"
[ ! -e "$work/casa.jpg" ] || { echo "FAIL: the program converted before Convertir was pressed"; exit 1; }

xdotool key alt+c
expect_jpeg "$work/casa.jpg"

# The focus is still in the source field: a typed path replaces the file from the command line.
xdotool key ctrl+a
xdotool type --delay 15 "$work/tecleada.bmp"
xdotool key alt+c
expect_jpeg "$work/tecleada.jpg"

kill -0 "$pid" || { echo "FAIL: the program ended"; exit 1; }
echo "PASS: started with $work/casa.bmp, converted it and a typed path; saved $screenshot"
