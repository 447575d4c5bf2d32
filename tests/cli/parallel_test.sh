#!/usr/bin/env bash
# quorvanel-convert run by GNU parallel in the form the README gives for a batch spread over machines,
# with the local login ":" as the only host: every bitmap of a tree (.bmp and .dib in any case, as -r
# finds them) is converted once with its time kept, and a second run finds everything up to date and
# rewrites nothing. Exits 77 (skipped) where
# GNU parallel is not installed.
#     parallel_test.sh path/to/quorvanel-convert path/to/quorvanel_fixture
set -euo pipefail
program=$1
fixture=$2
command -v parallel >/dev/null || { echo "GNU parallel is not installed" >&2; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home  # parallel keeps its state in ~/.parallel
mkdir "$HOME"
cd "$work"
mkdir -p archive/2019/enero archive/2020 "archive/con espacio"
sources=(archive/a.bmp archive/2019/b.bmp archive/2019/enero/c.bmp archive/2020/d.bmp "archive/con espacio/e f.bmp"
  archive/2020/G.BMP archive/2019/h.dib archive/i.Dib)
for source in "${sources[@]}"; do
  "$fixture" bmp "$source" 8 8 24 0 0 192
  touch -d '2020-02-03 04:05:06.123456789' "$source"
done

# Runs the README's form; --will-cite keeps parallel from asking anything, and timeout from hanging.
run() {
  find archive \( -iname '*.bmp' -o -iname '*.dib' \) -print0 |
    timeout 120 parallel --will-cite -0 -X -j 4 --sshlogin : --workdir . "$program" -u -p {}
}
# Each JPEG: its inode and its modification time to the nanosecond.
jpegs() {
  for source in "${sources[@]}"; do stat -c '%i %.9Y %n' "${source%.*}.jpg"; done
}

status=0
run
if [ "$(jpegs | cut -d' ' -f2 | sort -u)" != "1580702706.123456789" ]; then
  echo "the JPEGs do not all have their sources' time:" >&2
  jpegs >&2
  status=1
fi
first=$(jpegs)
run
if [ "$(jpegs)" != "$first" ]; then
  echo "the second run rewrote JPEGs that were up to date:" >&2
  diff <(echo "$first") <(jpegs) >&2 || true
  status=1
fi
exit $status
