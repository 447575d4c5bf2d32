#!/usr/bin/env bash
# Configures and builds Quorvanel with the "release" preset, in build/.
#   bash tools/build.sh           every target, the tests included
#   bash tools/build.sh TARGET... only those targets (and what they link), without configuring the
#                                 tests, so a machine with only `install-deps.sh programs` builds them
set -euo pipefail
cd "$(dirname "$0")/.."
if (($#)); then
  cmake --preset release -DQUORVANEL_BUILD_TESTS=OFF
  cmake --build --preset release -j "$(nproc)" --target "$@"
else
  cmake --preset release -DQUORVANEL_BUILD_TESTS=ON
  cmake --build --preset release -j "$(nproc)"
fi
