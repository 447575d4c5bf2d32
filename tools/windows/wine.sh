#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine: CTest's emulator for the Windows build (the windows
# preset), tools/windows/test.sh's, and the build's own for the icon painter. Quiet (WINEDEBUG=-all), in
# a Wine prefix of its own outside the source tree ($QUORVANEL_WINE_PREFIX, by default beside the
# Windows libraries' cache), made on the first run (about 30 s) without asking to install Mono or Gecko,
# which nothing here needs. DLLs are found in the folders of QUORVANEL_WINE_DLL_PATH (Linux paths joined
# by ":", given to Wine as WINEPATH) when the program is not linked statically.
set -euo pipefail
cache=${QUORVANEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvanel-windows}
export WINEPREFIX=${QUORVANEL_WINE_PREFIX:-$cache/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$(dirname "$WINEPREFIX")"
if [ -n "${QUORVANEL_WINE_DLL_PATH:-}" ]; then
  IFS=: read -r -a folders <<<"$QUORVANEL_WINE_DLL_PATH"
  windows_folders=()
  for folder in "${folders[@]}"; do windows_folders+=("Z:${folder//\//\\}"); done
  WINEPATH=$(IFS=';'; echo "${windows_folders[*]}")${WINEPATH:+;$WINEPATH}
  export WINEPATH
fi
exec wine "$@"
