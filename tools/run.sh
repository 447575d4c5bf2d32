#!/usr/bin/env bash
# On a fresh Debian 12 machine: installs what building the programs needs, builds the window alone,
# and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh programs
bash tools/build.sh quorvanel
exec build/app/quorvanel "$@"
