#!/usr/bin/env bash
# The installer's test, under Wine: installs dist/quorvanel-VERSION-setup.exe silently into a Wine prefix
# of its own, checks what it added (the programs, the Start menu entry, "Open with" for .bmp and .dib,
# the uninstall entry), that both programs start and the installed command line writes the bytes the
# Linux one writes, then uninstalls silently and checks that nothing it added is left, while a file the
# user put in the folder is kept.
#   bash tools/windows/test-installer.sh SETUP.exe LINUX-QUORVANEL-CONVERT BITMAP
set -euo pipefail
setup=$(realpath "$1")
linux_convert=$(realpath "$2")
bitmap=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/^project(Quorvanel VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
work=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
export QUORVANEL_WINE_PREFIX=$work/wine WINEPREFIX=$work/wine
wine() { bash "$here/wine.sh" "$@"; }
failed=0
check() {
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi
}
key_exists() { wine reg query "$1" >/dev/null 2>&1; }

wine wineboot --init >/dev/null 2>&1
wineserver -w
user_folder=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData | grep -v '/Public/' | head -1)
installed=$user_folder/Local/Programs/Quorvanel
menu_entry="$user_folder/Roaming/Microsoft/Windows/Start Menu/Programs/Quorvanel.lnk"
application_key='HKCU\Software\Classes\Applications\quorvanel.exe'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvanel'

wine "$setup" /S
wineserver -w
check "the programs are installed for the user" '[ -f "$installed/quorvanel.exe" ] && [ -f "$installed/quorvanel-convert.exe" ]'
check "the Start menu entry" '[ -f "$menu_entry" ]'
check "Open with, for .bmp and .dib" 'key_exists "$application_key\\shell\\open\\command" &&
  key_exists "HKCU\\Software\\Classes\\.bmp\\OpenWithList\\quorvanel.exe" &&
  key_exists "HKCU\\Software\\Classes\\.dib\\OpenWithList\\quorvanel.exe"'
check "the uninstall entry" 'key_exists "$uninstall_key"'
check "the window program starts (--version)" \
  '[ "$(wine "$installed/quorvanel.exe" --version | tr -d "\r")" = "quorvanel $version" ]'
check "the command line starts (--version)" \
  '[ "$(wine "$installed/quorvanel-convert.exe" --version | tr -d "\r" | head -1)" = "quorvanel-convert $version" ]'
cp "$bitmap" "$work/picture.bmp"
wine "$installed/quorvanel-convert.exe" -q 75 -o "Z:${work//\//\\}\\windows.jpg" "Z:${work//\//\\}\\picture.bmp" || true
"$linux_convert" -q 75 -o "$work/linux.jpg" "$work/picture.bmp"
check "the installed command line writes the Linux bytes" 'cmp -s "$work/windows.jpg" "$work/linux.jpg"'

echo "kept" >"$installed/notes.txt"
wine "$installed/uninstall.exe" /S
wineserver -w
check "uninstalled: the programs, DLLs and plugins are gone" \
  '[ ! -e "$installed/quorvanel.exe" ] && [ -z "$(find "$installed" -name "*.dll" -o -name "*.exe" 2>/dev/null)" ]'
check "uninstalled: a file of the user's is kept" '[ -f "$installed/notes.txt" ]'
check "uninstalled: no Start menu entry" '[ ! -e "$menu_entry" ]'
check "uninstalled: no registry entry" '! key_exists "$application_key" && ! key_exists "$uninstall_key" &&
  ! key_exists "HKCU\\Software\\Classes\\.bmp\\OpenWithList\\quorvanel.exe"'
exit "$failed"
