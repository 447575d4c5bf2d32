#!/usr/bin/env bash
# On a fresh Debian 12 machine: installs what is missing, builds, and runs Quorvanel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
build/cli/quorvanel-convert -q 60 -o build/muestra.jpg samples/muestra.bmp
echo "Converted samples/muestra.bmp to build/muestra.jpg"
