#!/usr/bin/env bash
# Installs the Debian packages that Quorvanel needs to build, run and test; installs nothing when all
# of them are already there, so it also works with no network.
set -euo pipefail

packages=(
  cmake g++ make pkgconf
  libjpeg62-turbo-dev libjpeg-turbo-progs
  qt6-base-dev
  libgtest-dev libpng-dev
  xvfb xauth xdotool desktop-file-utils appstream
  dpkg-dev file lintian bash-completion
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
