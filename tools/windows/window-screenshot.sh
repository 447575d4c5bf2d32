#!/usr/bin/env bash
# Makes the screenshot of the Windows window that the README shows: the packaged quorvanel.exe
# (tools/windows/build.sh's stage in build-windows-dist/) under Wine in a virtual X server, in a Wine
# desktop of its own (which draws the title bar as Windows does), a bitmap's path typed into "Imagen BMP"
# so that the destination is proposed; the screen is saved by the project's window-grab program.
# Its Wine prefix is its own ($cache/wine-screenshot): Wine 8 here loads its TrueType fonts only from the
# prefix's Fonts folder, so they are copied there, and the window's MS Sans Serif, which Wine's own
# font of that name draws with the right of each letter cut at the window's 11 pixels, is drawn in
# Tahoma, as Wine's dialogs are.
#
# usage: tools/windows/window-screenshot.sh [LINUX_BUILD [SCREENSHOT.png [DPI]]]
#   (defaults: build-ci, whose tests/ui/quorvanel_window_grab is used, app/quorvanel-window-windows.png
#   and 96; 144 and 192 show the window as Windows' 150 % and 200 % scaling would, on a larger screen).
#   Needs xvfb-run, xdotool and wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dpi=${3:-96}
screen=$((520 * dpi / 96))x$((180 * dpi / 96))
if [ -z "${QUORVANEL_IN_XVFB:-}" ]; then
  QUORVANEL_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 ${screen}x24" bash "$0" "$@"
fi
cd "$root"
build=${1:-build-ci}
screenshot=${2:-app/quorvanel-window-windows.png}
stage=$(ls -d "$root"/build-windows-dist/stage/quorvanel-*-windows-x64)
cache=${QUORVANEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvanel-windows}
export QUORVANEL_WINE_PREFIX=$cache/wine-screenshot
wine=("bash" "$root/tools/windows/wine.sh")

"${wine[@]}" wineboot -i >/dev/null 2>&1 || true
fonts=$QUORVANEL_WINE_PREFIX/drive_c/windows/Fonts
mkdir -p "$fonts"
cp -n /usr/share/wine/fonts/* "$fonts/"
"${wine[@]}" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
  /v "MS Sans Serif" /d Tahoma /f >/dev/null 2>&1
"${wine[@]}" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
WINEPREFIX=$QUORVANEL_WINE_PREFIX wineserver -w  # the fonts are read when Wine starts again

(cd "$stage" && exec "${wine[@]}" explorer /desktop=quorvanel,$screen quorvanel.exe) >/dev/null 2>&1 &
trap 'WINEPREFIX=$QUORVANEL_WINE_PREFIX wineserver -k 2>/dev/null || true' EXIT
sleep 10  # Wine draws its desktop, then the window in the middle of it, which takes the keyboard
xdotool type --delay 30 'C:\Users\ana\Pictures\casa.bmp'
sleep 1
"$build/tests/ui/quorvanel_window_grab" 0 "$screenshot"
echo "saved $screenshot"
