#!/usr/bin/env bash
# Runs a Windows program under Wine the way the Windows build's steps and tests do: in a Wine prefix of
# its own outside the source tree (made on first use, about 30 s), quiet, with no offer to install Wine's
# .NET or browser, and the DLLs found through WINEPATH (set by the caller).
#   bash tools/windows/wine-run.sh PROGRAM.exe [ARGUMENT]...
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${QUORVANEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvanel-windows}/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
