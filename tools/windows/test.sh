#!/usr/bin/env bash
# The Windows suites: cross-builds the conversion library, quorvanel-convert and their Windows tests
# with MinGW-w64 (the windows preset, in build-windows/) and runs them under Wine through CTest
# (tests/windows/CMakeLists.txt says what they hold, and what of the Linux suites they leave out and why).
# The libraries come from tools/windows/dependencies.sh, built the first time (a few minutes) and
# cached outside the tree after; the Wine prefix is made on the first run (about 30 s), outside the tree
# too (tools/windows/wine.sh). The window is not built here (QUORVANEL_BUILD_GUI=OFF): its suites are
# tools/windows/test-window.sh's.
#   bash tools/windows/test.sh            everything above
#   bash tools/windows/test.sh -R NAME    only the CTest tests matching NAME
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS
bash tools/install-deps.sh windows
QUORVANEL_WINDOWS_PREFIX=$(bash tools/windows/dependencies.sh libraries)
export QUORVANEL_WINDOWS_PREFIX
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"
ctest --preset windows -j "$(nproc)" "$@"
echo "Windows suites: built and passed under Wine in $((SECONDS - started)) s"
