#!/usr/bin/env bash
# The bash completion of quorvanel-convert, loaded as bash-completion loads it: options, the values of
# -q, -o, -d, --background and --sample, picture files, and files only after "--".
#     bash_completion_test.sh path/to/quorvanel-convert.bash-completion
set -euo pipefail
source /usr/share/bash-completion/bash_completion
source "$1"
cd "$(mktemp -d)"
trap 'rm -rf "$PWD"' EXIT
touch casa.bmp foto.JPG nota.txt recorte.dib Mixta.Bmp Otra.Jpeg -- -q.bmp
mkdir carpeta

status=0
expect() {  # EXPECTED WORD...: completes the last word
    local expected="$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _quorvanel_convert 2>/dev/null || true  # compopt complains outside a real completion
    local got
    got="$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ')"
    if [ "$got" != "$expected " ]; then
        echo "completing '$*': got '$got', expected '$expected '" >&2
        status=1
    fi
}

expect "--quality= --quiet" quorvanel-convert --q
expect "--optimize --output-dir= --output=" quorvanel-convert --o
expect "--grayscale" quorvanel-convert --g
expect "--preserve-time --progressive" quorvanel-convert --p
expect "--recursive" quorvanel-convert --r
expect "--verbose --version" quorvanel-convert --v
expect "carpeta" quorvanel-convert -d ""
expect "carpeta" quorvanel-convert --output-dir ""
expect "100" quorvanel-convert -q 10
expect "-q.bmp Mixta.Bmp Otra.Jpeg carpeta casa.bmp foto.JPG recorte.dib" quorvanel-convert ""
expect "--background=" quorvanel-convert --b
expect "black" quorvanel-convert --background bl
expect "2x1 2x2" quorvanel-convert --sample 2
expect "--sample=" quorvanel-convert --sa
expect "auto" quorvanel-convert --sample a
expect "--standard-tables" quorvanel-convert --sta
expect "--strip" quorvanel-convert --str
expect "--smallest" quorvanel-convert --sm
expect "--target-size=" quorvanel-convert --t
expect "--keep-density" quorvanel-convert --k
expect "-q" quorvanel-convert -q
expect "Otra.Jpeg carpeta foto.JPG" quorvanel-convert -o ""
expect "-q.bmp" quorvanel-convert -- -q
exit $status
