#!/usr/bin/env bash
# Checks what the Debian package made by cpack in BUILD-FOLDER promises about the system it runs on.
# The stripe encoder is compiled against libjpeg-turbo 2.x's internal structures, which the library's
# soname does not version: a package with it must refuse a libjpeg62-turbo of 3.x, whose internals
# differ, or it would run against structures laid out otherwise.
#
#     bash tools/check-package.sh BUILD-FOLDER
set -euo pipefail
build="${1:?usage: check-package.sh BUILD-FOLDER}"
package="$(ls "$build"/quorvanel_*.deb)"
depends="$(dpkg-deb -f "$package" Depends)"
if grep -q '^QUORVANEL_LIBJPEG_INTERNALS_MATCH:INTERNAL=1$' "$build/CMakeCache.txt" &&
   ! grep -q 'libjpeg62-turbo (<< 1:3)' <<<"$depends"; then
  echo "check-package: the package has the stripe encoder but lets libjpeg62-turbo 3.x in: $depends" >&2
  exit 1
fi
echo "check-package: $depends"
