#!/bin/sh
# Starts the real program with a file argument in a virtual X server, on a D-Bus session of its own with
# the accessibility bus, and checks the window's accessibility tree as a screen reader reads it
# (accessible_tree.py): a frame with every control named and of its kind, the quality a spin button, the
# file and its derived destination in the fields; then opens the open dialog and checks its preview
# button is named; then opens the preview window and checks its roles, its status text and that the
# text follows a change of quality with an event.
#
# usage: accessible_window_test.sh QUORVANEL ACCESSIBLE_TREE.py SOURCE.bmp WORK_FOLDER
# Exits 77 (skipped) when a tool it needs is missing: xvfb-run, xdotool, dbus-run-session, the
# accessibility bus launcher, or Debian's python3 with pyatspi.
set -eu

python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher

if [ -z "${QUORVANEL_IN_SESSION:-}" ]; then
    for tool in xvfb-run xdotool dbus-run-session; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "skipped: $tool is missing (Debian packages xvfb, xauth, xdotool, dbus-daemon)"
            exit 77
        fi
    done
    if [ ! -x "$launcher" ]; then
        echo "skipped: $launcher is missing (Debian package at-spi2-core)"
        exit 77
    fi
    if ! "$python" -c 'import pyatspi' >/dev/null 2>&1; then
        echo "skipped: $python cannot import pyatspi (Debian package python3-pyatspi)"
        exit 77
    fi
    # The session bus, the accessibility bus it starts and their sockets belong to this run alone.
    runtime=$(mktemp -d)
    status=0
    XDG_RUNTIME_DIR=$runtime QUORVANEL_IN_SESSION=1 \
        xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- sh "$0" "$@" || status=$?
    rm -rf "$runtime"
    exit "$status"
fi

quorvanel=$(realpath "$1") tree=$2 bitmap=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cp "$bitmap" "$work/casa.bmp"
work=$(realpath "$work")

# Started as a file manager would, with the file (here a relative path).
# Qt speaks to the accessibility bus when a screen reader asks for it; here nothing does, so it is told.
(cd "$work" && QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$quorvanel" casa.bmp) &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvanel$' | head -n 1)
[ -n "$window" ] || { echo "FAIL: the window did not appear"; exit 1; }

"$python" "$tree" window "$work/casa.bmp" "$work/casa.jpg"
[ ! -e "$work/casa.jpg" ] || { echo "FAIL: something was converted before Convertir was pressed"; exit 1; }

# The focus starts in the source field: Tab reaches "...", and Enter presses it.
xdotool windowfocus --sync "$window"
xdotool key Tab Return
"$python" "$tree" dialog

# Escape closes the dialog; Alt+V opens the preview, whose status line follows the quality.
xdotool key Escape
xdotool windowfocus --sync "$window"
xdotool key alt+v
"$python" "$tree" preview "Vista previa - casa.bmp"
kill -0 "$pid" || { echo "FAIL: the program ended"; exit 1; }
echo "PASS: the window is a frame with every control named, the open dialog's preview button is named," \
    "and the preview is a frame with an image and a status line that is read and follows the quality"
