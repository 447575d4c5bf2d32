#!/usr/bin/env bash
# Configures and builds Quorvanel with the "release" preset, in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release
cmake --build --preset release -j "$(nproc)"
