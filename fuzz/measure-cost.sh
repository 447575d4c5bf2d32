#!/usr/bin/env bash
# Measures what quorvanel-convert costs on hostile input: the peak memory and the time of converting
# each file of the committed corpus, the regressions, the shared suite's b/ and g/ files, the corpora
# the fuzzers grew (build-fuzz/work/*/corpus, when present), and a few pictures made here to sit at the
# limits of the size guards (an RLE claim, and JPEGs claiming 4096 × 4096), or just past what an
# uncompressed file holds.
# Prints the five worst by memory and by time, and fails when a source under 1 MiB takes more than
# 256 MiB or 5 s.
#
#     bash fuzz/measure-cost.sh [path/to/quorvanel-convert]     (default: build/cli/quorvanel-convert)
set -euo pipefail
cd "$(dirname "$0")/.."
convert="$(realpath "${1:-build/cli/quorvanel-convert}")"
suite="../shared/bmpsuite"
limit_kib=$((256 * 1024))
limit_seconds=5

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }

# A BMP with a 40-byte header, a colour table of `entries` black entries, and `data` bytes of zeros
# (for RLE, end-of-line escapes): bmp NAME WIDTH HEIGHT BITS COMPRESSION ENTRIES DATA-BYTES
bmp() {
  local name="$1" width="$2" height="$3" bits="$4" compression="$5" entries="$6" data="$7"
  local offset=$((54 + 4 * entries))
  {
    printf 'BM'; le32 $((offset + data)); le32 0; le32 "$offset"
    le32 40; le32 "$width"; le32 "$height"; le16 1; le16 "$bits"; le32 "$compression"; le32 "$data"
    le32 2835; le32 2835; le32 "$entries"; le32 0
    head -c $((4 * entries + data)) /dev/zero
  } >"$work/in/$name.bmp"
}

# Just under 1 MiB of RLE data (1,040,000 bytes) justifies 133,120,000 pixels: 16,250 × 8,192.
bmp limit-rle8 16250 8192 8 1 256 1040000
# Uncompressed pictures must hold their pixels: these are refused as soon as their size is read.
# 1,040,000 bytes of 1-bit rows of 8,192 pixels hold 1,015 rows, one short of the picture.
bmp short-1bit 8192 1016 1 0 2 1040000
# A 24-bit picture of 8,192 × 8,192 with 2 of its pixels.
bmp short-24bit 8192 8192 24 0 0 6
if command -v cjpeg >/dev/null; then
  bmp tiny 16 16 24 0 0 768
  # Baseline, and progressive without subsampling: the decoder then keeps every coefficient.
  cjpeg "$work/in/tiny.bmp" >"$work/baseline.jpg"
  cjpeg -progressive -sample 1x1 "$work/in/tiny.bmp" >"$work/progressive.jpg"
  rm "$work/in/tiny.bmp"
  # The frame header's height and width (big-endian, 5 bytes after FF C0 or FF C2) become 4096 × 4096.
  for kind in baseline progressive; do
    frame=$(LC_ALL=C grep -obUaP '\xff[\xc0\xc2]' "$work/$kind.jpg" | head -1 | cut -d: -f1)
    { head -c $((frame + 5)) "$work/$kind.jpg"; printf '\x10\x00\x10\x00'; tail -c +$((frame + 10)) "$work/$kind.jpg"; } \
      >"$work/in/limit-jpeg-$kind.jpg"
  done
fi

# Every source is copied under a .bmp name (the corpora's files have none; a running fuzzer may remove
# them meanwhile).
n=0
for file in fuzz/corpus/* fuzz/regressions/* "$suite"/b/* "$suite"/g/* build-fuzz/work/*/corpus/*; do
  n=$((n + 1))
  cp "$file" "$work/in/$n-$(basename "$file" .bmp).bmp" 2>/dev/null || true
done

results="$work/results"
for source in "$work/in"/*; do
  /usr/bin/time -f "%M %e" -o "$work/time" "$convert" -j 1 -o "$work/out.jpg" "$source" >/dev/null 2>&1 || true
  read -r kib seconds <"$work/time"
  size=$(stat -c %s "$source")
  echo "$kib $seconds $size $(basename "$source")" >>"$results"
done

echo "$(wc -l <"$results") sources."
echo "Worst peak memory (KiB, seconds, source bytes, source):"
sort -k1,1nr "$results" | sed -n 1,5p
echo "Worst time:"
sort -k2,2gr "$results" | sed -n 1,5p

over=$(awk -v kib="$limit_kib" -v s="$limit_seconds" '$3 < 1048576 && ($1 > kib || $2 > s)' "$results")
if [ -n "$over" ]; then
  echo "Over 256 MiB or 5 s from a source under 1 MiB:"
  echo "$over"
  exit 1
fi
echo "Every source under 1 MiB stayed within 256 MiB and 5 s."
