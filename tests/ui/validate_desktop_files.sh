#!/bin/sh
# Checks the desktop entry and the AppStream metainfo with Debian's validators.
#
# usage: validate_desktop_files.sh FILE.desktop FILE.metainfo.xml
# Exits 77 (skipped) when neither desktop-file-validate nor appstreamcli is installed.
set -eu
desktop=$1 metainfo=$2
checked=0
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop"
    checked=1
fi
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$metainfo"
    checked=1
fi
if [ "$checked" = 0 ]; then
    echo "skipped: install desktop-file-utils and appstream to validate $desktop and $metainfo"
    exit 77
fi
