#!/usr/bin/env bash
# Runs a Windows program under Wine the way the Windows build's steps and tests do: in a Wine prefix of
# its own outside the source tree (made on first use, about 30 s), quiet, with no offer to install Wine's
# .NET or browser, and the DLLs found in the folders of QUORVANEL_WINE_DLL_PATH (Linux paths joined by
# ":", turned into Wine's WINEPATH).
#   bash tools/windows/wine-run.sh PROGRAM.exe [ARGUMENT]...
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${QUORVANEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvanel-windows}/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ -n "${QUORVANEL_WINE_DLL_PATH:-}" ]; then
  IFS=: read -r -a folders <<<"$QUORVANEL_WINE_DLL_PATH"
  windows_folders=()
  for folder in "${folders[@]}"; do windows_folders+=("Z:${folder//\//\\}"); done
  WINEPATH=$(IFS=';'; echo "${windows_folders[*]}")${WINEPATH:+;$WINEPATH}
  export WINEPATH
fi
exec wine "$@"
