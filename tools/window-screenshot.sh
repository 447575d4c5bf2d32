#!/bin/sh
# Makes the screenshot of the window that the README and the AppStream metainfo show: the real program
# in a virtual X server, a bitmap's path typed into "Imagen BMP" (so the destination is proposed), and
# the window's contents saved by the project's own window-grab program.
#
# usage: tools/window-screenshot.sh [BUILD_FOLDER [SCREENSHOT.png]]
#   (defaults: build-ci and app/quorvanel-window.png; the folder must hold a build of the targets
#   quorvanel and quorvanel_window_grab). Needs xvfb-run and xdotool.
set -eu

if [ -z "${QUORVANEL_IN_XVFB:-}" ]; then
    QUORVANEL_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" sh "$0" "$@"
fi

build=${1:-build-ci}
screenshot=${2:-app/quorvanel-window.png}
runtime=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$runtime"' EXIT

export XDG_RUNTIME_DIR="$runtime"
QT_QPA_PLATFORM=xcb "$build/app/quorvanel" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvanel$' | head -n 1)
[ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
xdotool windowfocus --sync "$window"
xdotool type --delay 15 "/home/ana/fotos/casa.bmp"
sleep 0.5
"$build/tests/ui/quorvanel_window_grab" "$window" "$screenshot"
echo "saved $screenshot"
