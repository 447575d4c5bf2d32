#!/usr/bin/env bash
# Builds the libraries that Quorvanel's Windows programs link, for 64-bit Windows with MinGW-w64, from
# Debian's own source packages (apt-get source, with Debian's patches applied), and keeps them in a
# cache outside the source tree, so that a second run builds nothing:
#   bash tools/windows/dependencies.sh libraries   zlib, libpng, libjpeg-turbo (SIMD through nasm),
#                                                  LittleCMS and GoogleTest, static: a few minutes
#   bash tools/windows/dependencies.sh qt          qtbase with Widgets and the Windows platform and
#                                                  style plugins, shared: about an hour on 2 processors
# Each prints the folder its libraries are installed in (a prefix for CMAKE_PREFIX_PATH). The cache is
# $QUORVANEL_WINDOWS_CACHE, by default ~/.cache/quorvanel-windows; a prefix's name holds a digest of
# its recipe below, the toolchain file and the source packages' versions, so a change to any of them builds
# afresh beside the old prefix (delete the cache folder to reclaim the room).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
toolchain=$here/mingw-w64-x86_64.cmake
cache=${QUORVANEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvanel-windows}
jobs=$(nproc)
library_packages=(zlib libpng1.6 libjpeg-turbo lcms2 googletest)

log() { echo "windows dependencies: $*" >&2; }

# Debian's sources: apt-get source needs deb-src entries; they are added beside the deb ones, once.
enable_source_packages() {
  local list=/etc/apt/sources.list.d/quorvanel-deb-src.sources
  if apt-cache showsrc zlib 2>/dev/null | grep -q '^Package:'; then return; fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "apt-get source needs deb-src entries; run this once as root to add them" >&2
    exit 1
  fi
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$list"
  apt-get update >/dev/null
}

# The newest version of a source package that the mirrors still hold (a security update's files can be
# gone from the mirror while its index still names it), unpacked with Debian's patches: prints its folder.
unpacked_source() {
  local package=$1 version dsc folder
  mkdir -p "$cache/sources"
  for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV | uniq); do
    folder=$cache/sources/$package-${version#*:}
    if [ -d "$folder" ]; then echo "$folder"; return; fi
    if (cd "$cache/sources" && apt-get source --download-only "$package=$version" >/dev/null 2>&1); then
      dsc=$(ls "$cache/sources/${package}_${version#*:}.dsc")
      dpkg-source --no-check -x "$dsc" "$folder" >/dev/null 2>&1
      echo "$folder"
      return
    fi
    log "$package $version is not on the mirror; trying an older version"
  done
  echo "no version of the source package $package could be fetched" >&2
  exit 1
}

versions_of() {
  local package
  for package in "$@"; do basename "$(unpacked_source "$package")"; done
}

# What a prefix is built from: its recipe (the functions below), the toolchain file and the versions.
digest_of() {
  local what=$1
  shift
  (declare -f "build_$what" cmake_cross; cat "$toolchain"; printf '%s\n' "$@") | sha256sum | cut -c1-12
}

cmake_cross() {
  local source=$1 build=$2 prefix=$3
  shift 3
  cmake -G Ninja -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$build.log" 2>&1 ||
    { tail -40 "$build.log" >&2; exit 1; }
  cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 || { tail -40 "$build.log" >&2; exit 1; }
  cmake --install "$build" >>"$build.log" 2>&1
}

build_libraries() {
  local prefix=$1 work=$1.work
  rm -rf "$work" "$prefix"
  mkdir -p "$work"
  log "zlib"
  # Debian's zlib source leaves out win32/ (the DLL's resources): the static library alone is built.
  local zlib
  zlib=$(unpacked_source zlib)
  cmake -G Ninja -S "$zlib" -B "$work/zlib" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    >"$work/zlib.log" 2>&1 && cmake --build "$work/zlib" --target zlibstatic >>"$work/zlib.log" 2>&1 ||
    { tail -40 "$work/zlib.log" >&2; exit 1; }
  mkdir -p "$prefix/include" "$prefix/lib"
  cp "$zlib/zlib.h" "$work/zlib/zconf.h" "$prefix/include/"
  cp "$work/zlib/libzlibstatic.a" "$prefix/lib/libz.a"
  log "libpng"
  cmake_cross "$(unpacked_source libpng1.6)" "$work/libpng" "$prefix" -DPNG_SHARED=OFF -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
  log "libjpeg-turbo"
  local jpeg
  jpeg=$(unpacked_source libjpeg-turbo)
  cmake_cross "$jpeg" "$work/libjpeg-turbo" "$prefix" -DENABLE_SHARED=OFF -DWITH_SIMD=ON \
    -DWITH_TURBOJPEG=OFF
  # Like Debian's libjpeg62-turbo-dev, the library's internals header beside the public ones: the
  # stripe encoder checks it against what it was written for.
  cp "$jpeg/jpegint.h" "$prefix/include/"
  cp "$work/libjpeg-turbo/cjpeg-static.exe" "$prefix/bin/cjpeg.exe"
  cp "$work/libjpeg-turbo/djpeg-static.exe" "$prefix/bin/djpeg.exe"
  log "LittleCMS"
  local lcms
  lcms=$(unpacked_source lcms2)
  mkdir -p "$work/lcms2"
  (cd "$work/lcms2" && "$lcms/configure" --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
    --prefix="$prefix" --disable-shared --enable-static >"$work/lcms2.log" 2>&1 &&
    make -j "$jobs" -C src install >>"$work/lcms2.log" 2>&1 && make install-pkgconfigDATA >>"$work/lcms2.log" 2>&1 &&
    make -C include install >>"$work/lcms2.log" 2>&1) || { tail -40 "$work/lcms2.log" >&2; exit 1; }
  log "GoogleTest"
  cmake_cross "$(unpacked_source googletest)" "$work/googletest" "$prefix" -DBUILD_SHARED_LIBS=OFF \
    -Dgtest_disable_pthreads=OFF
  rm -rf "$work"
}

build_qt() {
  local prefix=$1 work=$1.work
  rm -rf "$work" "$prefix"
  mkdir -p "$work"
  log "qtbase: about 1 050 build steps"
  local qtbase
  qtbase=$(unpacked_source qt6-base)
  # Debian's source leaves out src/3rdparty/wintab (its licence forbids changes), so the Windows
  # platform plugin is built without Wintab tablets (pens still work through Windows' pointer input).
  local plugin=$qtbase/src/plugins/platforms/windows
  sed -i 's/^#if QT_CONFIG(tabletevent)/#if 0 \/\/ Wintab: not in the source/' "$plugin"/*.cpp "$plugin"/*.h
  sed -i 's/CONDITION QT_FEATURE_tabletevent/CONDITION FALSE/' "$plugin/CMakeLists.txt" "$plugin/../direct2d/CMakeLists.txt"
  # Debian's own moc, rcc and uic (qt6-base-dev-tools, the same 6.4.2) are the host tools. Only what
  # the window uses is built; zlib, libpng, FreeType and HarfBuzz are the copies qtbase carries.
  cmake_cross "$qtbase" "$work/qtbase" "$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no \
    -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_zstd=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_icu=OFF
  rm -rf "$work"
}

# Prints the prefix of `what` when it is built (with `--cached`: and builds nothing otherwise, printing
# nothing and failing).
prefix_of() {
  local what=$1 cached_only=${2:-}
  enable_source_packages
  local versions prefix
  case $what in
    libraries) versions=$(versions_of "${library_packages[@]}") ;;
    qt) versions=$(versions_of qt6-base) ;;
    *) echo "usage: bash tools/windows/dependencies.sh libraries|qt [--cached]" >&2; exit 2 ;;
  esac
  prefix=$cache/$what-$(digest_of "$what" "$versions")
  if [ ! -f "$prefix/.complete" ]; then
    [ -z "$cached_only" ] || exit 1
    "build_$what" "$prefix"
    touch "$prefix/.complete"
  fi
  echo "$prefix"
}

prefix_of "${1:-}" "${2:-}"
