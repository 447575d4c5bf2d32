#!/usr/bin/env bash
# The one list of the Debian packages that Quorvanel's scripts use to build, run, test, fuzz and
# benchmark it; installs those that are missing, and nothing when all are there (so it also works with
# no network). No other script installs packages.
set -euo pipefail

packages=(
  cmake g++ make pkgconf                                  # the build
  libjpeg62-turbo-dev libjpeg-turbo-progs                 # libjpeg; cjpeg and djpeg as references
  libpng-dev liblcms2-dev                                 # PNG inside BMP files; colour profiles
  qt6-base-dev                                            # the window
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

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
fi
