#!/usr/bin/env bash
# The one list of the Debian packages that Quorvanel's scripts use to build, run, test, fuzz and
# benchmark it; installs those that are missing, and nothing when all are there (so it also works with
# no network). No other script installs packages.
#   bash tools/install-deps.sh            everything: the programs, the tests, fuzzing, the benchmark
#   bash tools/install-deps.sh programs   only what building and running the two programs needs
#   bash tools/install-deps.sh windows    only what tools/windows/build.sh needs beside the programs' list
set -euo pipefail

programs=(
  cmake g++ make pkgconf                                  # the build
  libjpeg62-turbo-dev                                     # libjpeg
  libpng-dev liblcms2-dev                                 # PNG inside BMP files; colour profiles
  qt6-base-dev                                            # the window
)
everything_else=(
  git                                                     # tools/check-format.sh in a clone
  libjpeg-turbo-progs                                     # cjpeg and djpeg as references
  libgtest-dev                                            # the tests
  xvfb xauth xdotool desktop-file-utils appstream         # the window tests, desktop file checks
  dbus-daemon at-spi2-core python3-pyatspi                # the window's accessibility tree under Xvfb
  dpkg-dev file lintian                                   # cpack's .deb and its check
  bash-completion                                         # the completion's test
  groff-base bsdextrautils                                # the manual pages' test (groff, col)
  parallel                                                # the test of batches spread by GNU parallel
  valgrind                                                # tools/test-sanitizers.sh
  clang libclang-rt-14-dev                                # the fuzz preset (fuzz/run-fuzzers.sh)
  hyperfine time                                          # bench/run.sh, fuzz/measure-cost.sh
  clang-format                                            # tools/check-format.sh
)
windows=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix   # the Windows cross-compilers (std::thread)
  mingw-w64-tools nasm ninja-build dpkg-dev               # the libraries built from Debian's sources
  wine wine64 fonts-wine xvfb xauth xdotool               # the Windows programs and tests under Wine
  nsis zip qt6-translations-l10n                          # the installer and the zip (Qt's Spanish texts)
)

case "${1:-everything}" in
  programs) packages=("${programs[@]}") ;;
  windows) packages=("${programs[@]}" "${windows[@]}") ;;
  everything) packages=("${programs[@]}" "${everything_else[@]}" "${windows[@]}") ;;
  *)
    echo "usage: bash tools/install-deps.sh [programs|windows]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
((${#missing[@]})) || exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    {
      echo "These Debian packages are missing, and installing them needs root (sudo is not installed):"
      printf '  %s\n' "${missing[@]}"
      echo "Run this command again as root, or have them installed with:"
      echo "  apt-get install ${missing[*]}"
    } >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing these Debian packages:"
printf '  %s\n' "${missing[@]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
