#!/usr/bin/env bash
# On a fresh Debian 12 machine: installs what is missing, checks the C++ layout (tools/check-format.sh),
# builds with the "ci" preset (build-ci/: warnings are errors, the benchmark's tools too) and runs every
# test; then the sanitizer and valgrind runs of tools/test-sanitizers.sh; and checks the Debian package
# with lintian and tools/check-package.sh; last the Windows suites, cross-built and run under Wine
# (tools/windows/test.sh), and, where Qt for Windows is built, the window's suites, the Windows packages
# and their installer under Wine (tools/windows/test-window.sh, build.sh, test-installer.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/check-format.sh
cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
ctest --preset ci -j "$(nproc)"
bash tools/test-sanitizers.sh build-ci/cli/quorvanel-convert
(cd build-ci && rm -f quorvanel_*.deb && cpack >/dev/null && lintian --fail-on error,warning quorvanel_*.deb)
bash tools/check-package.sh build-ci
bash tools/windows/test.sh
# The window's suites, the Windows packages and the installer's test under Wine need Qt built for
# Windows, whose first build takes about an hour on 2 processors: they run when it is cached, and are
# said to be skipped otherwise.
if bash tools/windows/dependencies.sh qt --cached >/dev/null; then
  bash tools/windows/test-window.sh
  bash tools/windows/build.sh
  bash tools/windows/test-installer.sh dist/quorvanel-*-setup.exe build-ci/cli/quorvanel-convert samples/muestra.bmp
else
  echo "SKIPPED: the window's suites, the Windows packages and the installer's test under Wine:" \
    "Qt for Windows is not built here" \
    "(bash tools/windows/build.sh builds it once, about an hour, and caches it)"
fi
