#!/usr/bin/env bash
# On a fresh Debian 12 machine: installs what is missing, builds, and starts the Quorvanel window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
exec build/app/quorvanel
