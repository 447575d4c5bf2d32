#!/bin/sh
# Makes the screenshot of the preview window that the README shows: the real program in a virtual X
# server, started on the sample bitmap, the quality set to 10 from the keyboard, "Vista previa" opened
# with Alt+V, and the preview's contents saved by the project's own window-grab program.
#
# usage: tools/preview-screenshot.sh [BUILD_FOLDER [SCREENSHOT.png]]
#   (defaults: build-ci and app/quorvanel-preview.png; the folder must hold a build of the targets
#   quorvanel and quorvanel_window_grab). Needs xvfb-run and xdotool.
set -eu

if [ -z "${QUORVANEL_IN_XVFB:-}" ]; then
    QUORVANEL_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" sh "$0" "$@"
fi

build=${1:-build-ci}
screenshot=${2:-app/quorvanel-preview.png}
sample=$(dirname "$0")/../samples/muestra.bmp
runtime=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$runtime"' EXIT

export XDG_RUNTIME_DIR="$runtime"
QT_QPA_PLATFORM=xcb "$build/app/quorvanel" "$sample" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvanel$' | head -n 1)
[ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
xdotool windowfocus --sync "$window"
# From "Imagen BMP" to "% Calidad": "...", "Destino (JPEG)", "Convertir", then the quality.
xdotool key --delay 50 Tab Tab Tab Tab ctrl+a
xdotool type --delay 15 "10"
xdotool key alt+v
preview=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vista previa - ' | head -n 1)
[ -n "$preview" ] || { echo "the preview did not appear" >&2; exit 1; }
xdotool windowsize --sync "$preview" 480 320
sleep 2
"$build/tests/ui/quorvanel_window_grab" "$preview" "$screenshot"
echo "saved $screenshot"
