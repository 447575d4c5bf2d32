#!/usr/bin/env bash
# On a fresh Debian 12 machine: installs what is missing, builds, runs every test, and checks the
# Debian package with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
bash tools/test-sanitizers.sh
(cd build && rm -f quorvanel_*.deb && cpack >/dev/null && lintian --fail-on error,warning quorvanel_*.deb)
