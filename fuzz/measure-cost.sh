#!/usr/bin/env bash
# Measures what quorvanel-convert costs on hostile input: the peak memory and the time of converting
# each file of the committed corpus, the regressions, the shared suite's b/ and g/ files, the corpora
# the fuzzers grew (build-fuzz/work/*/corpus, when present), and a few pictures made here to sit at the
# limits of the guards (RLE and uncompressed claims, JPEGs claiming 4096 × 4096, a progressive JPEG of
# 4096 × 4096 with as many scans as are allowed and with thousands, and BMPs and a JPEG whose colour
# profiles cost LittleCMS time or memory). Every source is converted in five forms: as the default
# baseline file (tables made for it), with --standard-tables, with --progressive and with --progressive
# --sample=1x1 (whose coefficient buffers the guard counts, the second the largest), and with --smallest
# (three passes over the rows). A progressive 4096 × 4096 JPEG, upright and upside down, is also
# converted with --target-size, from its file (with the default tables, the standard ones and the
# trellis) and on standard input: the search decodes it once and then costs its encodings.
# Prints the five worst by memory and by time, refused sources included, and fails when a source under
# 1 MiB takes more than 256 MiB or 5 s, or when a run leaves no measure.
#
#     bash fuzz/measure-cost.sh [path/to/quorvanel-convert]     (default: build/cli/quorvanel-convert)
#
# The pictures at the limits are written by quorvanel_fixture, and the shared suite is found, in the
# build folder of that quorvanel-convert (tools/build.sh makes both).
set -euo pipefail
cd "$(dirname "$0")/.."
convert="$(realpath "${1:-build/cli/quorvanel-convert}")"
build="$(dirname "$(dirname "$convert")")"
fixture="$build/tests/support/quorvanel_fixture"
suite="$(sed -n 's/^QUORVANEL_BMPSUITE:PATH=//p' "$build/CMakeCache.txt")"
limit_kib=$((256 * 1024))
limit_seconds=5

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/target"

# A BMP with a 40-byte header, a colour table of `entries` black entries, and `data` bytes of zeros
# (for RLE, end-of-line escapes): bmp NAME WIDTH HEIGHT BITS COMPRESSION ENTRIES DATA-BYTES
bmp() {
  local name="$1"
  shift
  "$fixture" bmp "$work/in/$name.bmp" "$@"
}

# Just under 1 MiB of RLE data (1,040,000 bytes) justifies 133,120,000 raster bytes: 16,248 × 8,192
# pixels (rows of a multiple of 4 bytes); as Huffman 1D data as many pixels, 16,250 × 8,192; as RLE24
# data 5,416 × 8,192 pixels. With --progressive the coefficients count too, and all three are refused.
bmp limit-rle8 16248 8192 8 1 256 1040000
bmp limit-huffman 16250 8192 1 3 2 1040000
bmp limit-rle24 5416 8192 24 4 0 1040000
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
  # The frame header's height and width become 4096 × 4096.
  for kind in baseline progressive; do
    "$fixture" claim-size "$work/$kind.jpg" "$work/in/limit-jpeg-$kind.jpg" 4096 4096
  done
  # A flat 4096 × 4096 progressive picture, whose first AC scan is a few bytes of end-of-band runs yet
  # walks every block: repeated up to the 100 scans allowed, and 3,000 times.
  bmp flat 4096 4096 24 0 0 50331648
  cjpeg -progressive "$work/in/flat.bmp" >"$work/flat.jpg"
  rm "$work/in/flat.bmp"
  "$fixture" many-scans "$work/flat.jpg" "$work/in/limit-scans.jpg" 1 90
  "$fixture" many-scans "$work/flat.jpg" "$work/in/scan-bomb.jpg" 1 3000
  # A smooth progressive 4096 × 4096 picture with detail enough to need a search.
  "$fixture" gradient-bmp "$work/gradient.bmp" 4096 4096
  cjpeg -progressive -quality 90 "$work/gradient.bmp" >"$work/target/progressive-4096.jpg"
  rm "$work/gradient.bmp"
  "$fixture" orientation "$work/target/progressive-4096.jpg" "$work/target/progressive-4096-upside-down.jpg" 3
fi
# Colour profiles: a CLUT of 255³ × 15 claimed and not stored; one small CLUT listed 4,000 times; 32
# CLUTs of 40³ (the most stages allowed, within the memory budget); 30 of 64³ (past the budget); one
# matrix listed 120,000 times (960 KB of element table), in a BMP and in a JPEG's APP2 chunks with the
# picture upside down (decoded whole as it loads).
"$fixture" profile-bmp "$work/in/profile-claimed-clut.bmp" claimed-clut
"$fixture" profile-bmp "$work/in/profile-4000-stages.bmp" repeated-clut 4000 2
"$fixture" profile-bmp "$work/in/profile-limit-stages.bmp" repeated-clut 32 40
"$fixture" profile-bmp "$work/in/profile-past-budget.bmp" repeated-clut 30 64
"$fixture" profile-bmp "$work/in/profile-120000-elements.bmp" repeated-matrix 120000
if [ -f "$work/baseline.jpg" ]; then
  "$fixture" profile-jpeg "$work/baseline.jpg" "$work/in/profile-120000-elements-upside-down.jpg" 3 \
    repeated-matrix 120000
fi

# Every source is copied under a .bmp name (the corpora's files have none; a running fuzzer may remove
# them meanwhile).
n=0
for file in fuzz/corpus/* fuzz/regressions/* "$suite"/b/* "$suite"/g/* build-fuzz/work/*/corpus/*; do
  n=$((n + 1))
  cp "$file" "$work/in/$n-$(basename "$file" .bmp).bmp" 2>/dev/null || true
done

# GNU time writes a line of its own before the format when the command fails ("Command exited with
# non-zero status 1"), so the measure is the line that starts with its tag, and the exit status is kept:
# a refused source costs what it costs like any other.
results="$work/results"
# measure SOURCE FORM [OPTION]...: converts SOURCE (from standard input when FORM ends in "stdin") and
# records its peak memory, time, size and exit status.
measure() {
  local source="$1" form="$2"
  shift 2
  local input=/dev/null
  local named=("$source")
  if [[ $form == *stdin ]]; then
    input="$source"
    named=(-)
  fi
  /usr/bin/time -f "cost %M %e %x" -o "$work/time" "$convert" -j 1 "$@" -o "$work/out.jpg" "${named[@]}" \
    <"$input" >/dev/null 2>&1 || true
  local measure kib seconds status size
  measure=$(sed -n 's/^cost //p' "$work/time")
  if [ -z "$measure" ]; then
    echo "No measure for $(basename "$source") ($form):" >&2
    cat "$work/time" >&2
    exit 1
  fi
  read -r kib seconds status <<<"$measure"
  size=$(stat -c %s "$source")
  echo "$kib $seconds $size $status $(basename "$source") $form" >>"$results"
}

for source in "$work/in"/*; do
  measure "$source" baseline
  measure "$source" standard-tables --standard-tables
  measure "$source" progressive --progressive
  measure "$source" progressive-1x1 --progressive --sample=1x1
  measure "$source" smallest --smallest
done
for source in "$work/target"/*; do
  [ -e "$source" ] || continue
  measure "$source" target-size --target-size=150k
  measure "$source" target-size-standard-tables --target-size=150k --standard-tables
  measure "$source" target-size-smallest --target-size=150k --smallest
  measure "$source" target-size-stdin --target-size=150k
done

echo "$(wc -l <"$results") conversions, $(awk '$4 != 0' "$results" | wc -l) of them refused (exit status 1)."
echo "Worst peak memory (KiB, seconds, source bytes, exit status, source, form):"
sort -k1,1nr "$results" | sed -n 1,5p
echo "Worst time:"
sort -k2,2gr "$results" | sed -n 1,5p
echo "The refused sources, by peak memory:"
awk '$4 != 0' "$results" | sort -k1,1nr

over=$(awk -v kib="$limit_kib" -v s="$limit_seconds" '$3 < 1048576 && ($1 > kib || $2 > s)' "$results")
if [ -n "$over" ]; then
  echo "Over 256 MiB or 5 s from a source under 1 MiB:"
  echo "$over"
  exit 1
fi
echo "Every source under 1 MiB stayed within 256 MiB and 5 s."
