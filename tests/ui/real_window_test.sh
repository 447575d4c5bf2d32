#!/bin/sh
# Starts the real program in a virtual X server, types a source path into its window, presses Alt+C,
# checks that the JPEG was written and decodes at the source's size, and saves a screenshot of the
# window.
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

QT_QPA_PLATFORM=xcb "$quorvanel" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvanel$' | head -n 1)
[ -n "$window" ] || { echo "FAIL: the window did not appear"; exit 1; }
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool type --delay 15 "$work/casa.bmp"
xdotool key alt+c

tries=0
while [ ! -s "$work/casa.jpg" ] && [ "$tries" -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
[ -s "$work/casa.jpg" ] || { echo "FAIL: no JPEG written to $work/casa.jpg"; exit 1; }

header=$(djpeg -pnm "$work/casa.jpg" | head -n 2 | tr '\n' ' ')
expected="P6 $(echo "$size" | tr x ' ') "
[ "$header" = "$expected" ] || { echo "FAIL: decoded header '$header', expected '$expected'"; exit 1; }

sleep 0.3
"$grab" "$window" "$screenshot"
kill -0 "$pid" || { echo "FAIL: the program ended"; exit 1; }
echo "PASS: converted $work/casa.bmp and saved $screenshot"
