#!/usr/bin/env bash
# Builds Quorvanel for 64-bit Windows on Debian 12 and packs it: installs what is missing
# (tools/install-deps.sh windows), builds the libraries and Qt from Debian's source packages once
# (tools/windows/dependencies.sh: cached outside the tree; Qt's first build takes about an hour on 2
# processors, later runs rebuild only Quorvanel), cross-builds the two programs in build-windows-dist/, and
# makes in dist/:
#   quorvanel-VERSION-windows-x64.zip   the programs, the DLLs and Qt plugins they need, README, LICENSE
#                                       and the third-party licences
#   quorvanel-VERSION-setup.exe         the installer (tools/windows/installer.nsi): per user, no
#                                       administrator rights, Start menu entry, "Open with" for .bmp/.dib
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
bash tools/install-deps.sh windows

libraries=$(bash tools/windows/dependencies.sh libraries)
qt=$(bash tools/windows/dependencies.sh qt)
version=$(sed -n 's/^project(Quorvanel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mingw_runtime=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
dll_folders=("$qt/bin" "${mingw_runtime[@]}")

# The build runs one Windows program itself, the icon painter, under Wine.
dll_path=$(IFS=:; echo "${dll_folders[*]}")
PKG_CONFIG_LIBDIR=$libraries/lib/pkgconfig cmake -G Ninja -S . -B build-windows-dist \
  -DCMAKE_TOOLCHAIN_FILE="$root/tools/windows/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$libraries;$qt" -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_CROSSCOMPILING_EMULATOR="env;QUORVANEL_WINE_DLL_PATH=$dll_path;bash;$root/tools/windows/wine.sh" \
  -DQUORVANEL_BUILD_TESTS=OFF -DQUORVANEL_STRICT_WARNINGS=ON
cmake --build build-windows-dist -j "$(nproc)" --target quorvanel quorvanel-convert

name=quorvanel-$version-windows-x64
stage=build-windows-dist/stage/$name
rm -rf build-windows-dist/stage
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations" "$stage/licences"
cp build-windows-dist/app/quorvanel.exe build-windows-dist/cli/quorvanel-convert.exe build-windows-dist/app/icons/quorvanel.ico \
  "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
# Qt finds its plugins and translations beside the programs.
printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$stage/qt.conf"
cp /usr/share/qt6/translations/qtbase_es.qm "$stage/translations/"

# Every DLL that a program or plugin imports and that is not the system's own, found in the Qt and
# MinGW runtime folders, and what those import in turn.
dll_of() {
  local name=$1 folder
  for folder in "${dll_folders[@]}"; do
    if [ -f "$folder/$name" ]; then echo "$folder/$name"; return; fi
  done
}
pending=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll)
while ((${#pending[@]})); do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  while read -r imported; do
    [ -f "$stage/$imported" ] && continue
    found=$(dll_of "$imported")
    [ -n "$found" ] || continue
    cp "$found" "$stage/"
    pending+=("$stage/$imported")
  done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done

cp README.md LICENSE "$stage/"
# The third-party licences: each source package's Debian copyright file, and the MinGW runtime's.
for source in "$(dirname "$libraries")"/sources/*/; do
  package=$(basename "$source")
  case $package in googletest-*) continue ;; esac  # only in the tests
  [ -f "$source/debian/copyright" ] && cp "$source/debian/copyright" "$stage/licences/$package.txt"
done
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/gcc-mingw-w64-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licences/mingw-w64-runtime.txt"

mkdir -p dist
rm -f dist/quorvanel-*-windows-x64.zip dist/quorvanel-*-setup.exe  # an earlier version's too
(cd build-windows-dist/stage && zip -qr "$root/dist/$name.zip" "$name")

# The uninstaller's list: every staged file and folder, deepest first.
files=build-windows-dist/stage/files.nsh
(
  cd "$stage"
  find . -type f | sed 's|^\./||' | sort | while read -r file; do
    printf 'Delete "$INSTDIR\\%s"\n' "${file//\//\\}"
  done
  find . -mindepth 1 -type d | sed 's|^\./||' | sort -r | while read -r folder; do
    printf 'RMDir "$INSTDIR\\%s"\n' "${folder//\//\\}"
  done
) >"$files"
makensis -V2 -DVERSION="$version" -DSTAGE="$root/$stage" -DFILES="$root/$files" \
  -DOUTFILE="$root/dist/quorvanel-$version-setup.exe" tools/windows/installer.nsi
ls -l dist/
