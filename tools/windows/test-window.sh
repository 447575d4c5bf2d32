#!/usr/bin/env bash
# The window's Windows suites: the QtTest suites of tests/ui, cross-built against Qt for Windows (the
# windows-window preset, in build-windows-window/) and run under Wine on Qt's offscreen platform. They
# need Qt built for Windows, whose first build takes about an hour on 2 processors: where it is not
# cached this says so and skips them (bash tools/windows/build.sh builds it once).
#   bash tools/windows/test-window.sh            every window suite
#   bash tools/windows/test-window.sh -R NAME    only the CTest tests matching NAME
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS
bash tools/install-deps.sh windows
if ! QUORVANEL_WINDOWS_QT=$(bash tools/windows/dependencies.sh qt --cached); then
  echo "SKIPPED: the window's suites under Wine: Qt for Windows is not built here" \
    "(bash tools/windows/build.sh builds it once, about an hour, and caches it)"
  exit 0
fi
QUORVANEL_WINDOWS_PREFIX=$(bash tools/windows/dependencies.sh libraries)
export QUORVANEL_WINDOWS_PREFIX QUORVANEL_WINDOWS_QT
cmake --preset windows-window >/dev/null
cmake --build --preset windows-window -j "$(nproc)"
ctest --preset windows-window -j "$(nproc)" "$@"
echo "The window's Windows suites: built and passed under Wine in $((SECONDS - started)) s"
