#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine: CTest's emulator for the Windows build (the windows
# preset), and tools/windows/test.sh's. Quiet (WINEDEBUG=-all), in a Wine prefix of its own outside the
# source tree ($QUORVANEL_WINE_PREFIX, by default beside the Windows libraries' cache), made on the first
# run (about 30 s) without asking to install Mono or Gecko, which no test needs.
set -euo pipefail
cache=${QUORVANEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvanel-windows}
export WINEPREFIX=${QUORVANEL_WINE_PREFIX:-$cache/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$(dirname "$WINEPREFIX")"
exec wine "$@"
