#!/usr/bin/env bash
# Times quorvanel-convert against cjpeg on the same pictures and prints the ratios: 8000 × 6000 in each
# stored form (a 32-bit one with alpha and a 24-bit one with a colour profile among them), a batch of
# sixteen 4000 × 3000 pictures, what replacing existing destinations costs over making new ones (the
# data and folder syncs that make a replacement survive a power cut), one picture on one and on two
# processors against cjpeg reading the same pixels as a PPM, a tree of 10 000 small pictures walked
# with -r -d against cjpeg run by find | xargs on every processor, and peak memory against fixed
# budgets: 8000 × 6000 and, when the disk has room for it (1.2 GB), 20000 × 20000, alone and two at
# once with -j 2; the window converting that 20000 × 20000 picture: the longest its event loop waited,
# and its time against the command line's; and the window's preview, from a quality change to the
# updated view and to its 100 % view, with its peak memory against the conversion's budget plus the
# JPEG, on both sizes. Medians of repeated runs (hyperfine), peak memory
# from /usr/bin/time.
# Then --optimize against cjpeg -optimize: time on two processors against cjpeg reading the PPM, and
# peak memory at 8000 x 6000 against a fixed budget.
# Run from anywhere: bash bench/run.sh. QUORVANEL_CONVERT=PROGRAM times another build of the converter
# (an older one, to compare). ROWS=optimize runs only the --optimize rows (and makes only the pictures
# they need).
# Last the Windows command line under Wine against the Linux one (indicative only), when
# tools/windows/test.sh has built it; ROWS=windows runs only those rows.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake --preset release -DQUORVANEL_BUILD_BENCH=ON >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null

pictures=build/bench/pictures
out=build/bench/out
if [ ! -f "$pictures/batch/16.bmp" ] || [ ! -f "$pictures/big24.ppm" ] || [ ! -f "$pictures/big24-profile.bmp" ] ||
   [ ! -f "$pictures/tree/9/9/99.bmp" ]; then
  echo "Making the pictures in $pictures ..."
  build/bench/make_bench_pictures "$pictures"
fi
only="${ROWS:-}"
if [ -z "$only" ] && [ ! -f "$pictures/huge24.bmp" ]; then
  echo "Making the 20000 x 20000 picture in $pictures ..."
  build/bench/make_bench_pictures --huge "$pictures"
fi
rm -rf "$out" && mkdir -p "$out"
ours="${QUORVANEL_CONVERT:-$PWD/build/cli/quorvanel-convert}"
cjpeg="cjpeg -dct float -baseline -quality 60"
# Rows 1 to 10 set the standard Huffman tables (--standard-tables, the window's) against cjpeg's
# -baseline; rows 11 the tables made for each picture, the command line's default, against -optimize.

# Median wall time in seconds of a command, over repeated runs; a second argument is run before each.
# The median is counted from the end of the line: a command may hold commas ("taskset -c 0,1").
median() {
  local prepare=()
  [ -n "${2:-}" ] && prepare=(--prepare "$2")
  hyperfine --style none --warmup 1 --runs "${RUNS:-7}" "${prepare[@]}" --export-csv "$out/timing.csv" "$1" >/dev/null 2>&1
  awk -F, 'NR == 2 { printf "%.3f", $(NF - 4) }' "$out/timing.csv"
}
# The same for one of our conversions to a new file each time, as cjpeg's are: replacing a file costs
# the syncs that make it survive a power cut, which row 5 measures on its own.
ours_median() {  # DESTINATION ARGUMENTS...
  local destination="$1"
  shift
  median "$ours --standard-tables -q 60 -o $destination $*" "rm -f $destination"
}
# Peak resident memory in KiB of one run.
peak() {
  /usr/bin/time -f '%M' -o "$out/peak.txt" bash -c "$1" >/dev/null
  tail -n 1 "$out/peak.txt"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() { printf '| %-40s | %9s | %9s | %5s | %7s |\n' "$@"; }

echo "Machine: $(nproc) processors, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "cjpeg: libjpeg-turbo $(dpkg-query -W -f='${Version}' libjpeg-turbo-progs)"
echo
row "measure" "ours" "cjpeg" "ratio" "goal"
row "----------------------------------------" "---------" "---------" "-----" "-------"

# Huffman tables made for the picture: the picture's rows are read twice (its symbols counted in stripes
# on both processors, then coded with the tables built from the counts), where cjpeg holds every
# coefficient of the picture and Huffman-codes them twice. The bytes must be cjpeg's.
optimize_rows() {
  local copt="$cjpeg -optimize"
  local cppm ours2 cmem qmem
  cppm=$(median "$copt -outfile $out/copt.jpg $pictures/big24.ppm")
  ours2=$(median "taskset -c 0,1 $ours -q 60 --optimize -o $out/qopt.jpg $pictures/big24.bmp" "rm -f $out/qopt.jpg")
  cmp -s "$out/copt.jpg" "$out/qopt.jpg" || echo "warning: the --optimize output differs from cjpeg -optimize's"
  row "11. --optimize on 2 processors vs cjpeg (s)" "$ours2" "$cppm" "$(ratio "$ours2" "$cppm")" "<= 0.80"
  cmem=$(peak "$copt -outfile $out/copt.jpg $pictures/big24.ppm")
  qmem=$(peak "taskset -c 0,1 $ours -q 60 --optimize -o $out/qopt.jpg $pictures/big24.bmp")
  row "11. --optimize peak memory vs cjpeg (KiB)" "$qmem" "$cmem" "$(ratio "$qmem" "$cmem")" "-"
  row "11. --optimize peak memory vs budget (KiB)" "$qmem" "32768" "$(ratio "$qmem" 32768)" "<= 1.00"
  $cjpeg -outfile "$out/cstd.jpg" "$pictures/big24.ppm"
  local optimized standard
  optimized=$(stat -c %s "$out/qopt.jpg")
  standard=$(stat -c %s "$out/cstd.jpg")
  row "11. --optimize size vs standard tables (B)" "$optimized" "$standard" "$(ratio "$optimized" "$standard")" "-"
}
# The Windows command line (built by tools/windows/test.sh in build-windows/) under Wine against the
# Linux one, on the same picture and the same processors. Indicative only: Wine translates every
# Windows call and adds its own start to each run (measured on its own in the last row), so the ratio
# shows how far the port strays, not what a Windows machine would measure. The bytes must be the same.
windows_rows() {
  local exe="${QUORVANEL_CONVERT_WINDOWS:-$PWD/build-windows/cli/quorvanel-convert.exe}"
  local wine="$PWD/tools/windows/wine.sh"
  if [ ! -f "$exe" ]; then
    row "12. Windows under Wine: not built" "-" "-" "-" "-"
    echo "(bash tools/windows/test.sh builds it)"
    return
  fi
  "$wine" "$exe" --version >/dev/null  # the Wine prefix made, and its server started, before any timing
  local linux windows start
  linux=$(ours_median "$out/linux.jpg" "$pictures/big24.bmp")
  windows=$(median "$wine $exe --standard-tables -q 60 -o $out/windows.jpg $pictures/big24.bmp" \
    "rm -f $out/windows.jpg")
  cmp -s "$out/linux.jpg" "$out/windows.jpg" || { echo "the Windows program wrote other bytes" >&2; exit 1; }
  row "12. Wine: Windows vs Linux, 24-bit (s)" "$windows" "$linux" "$(ratio "$windows" "$linux")" "-"
  linux=$(median "$ours -q 60 -o $out/linux.jpg $pictures/big24.bmp" "rm -f $out/linux.jpg")
  windows=$(median "$wine $exe -q 60 -o $out/windows.jpg $pictures/big24.bmp" "rm -f $out/windows.jpg")
  cmp -s "$out/linux.jpg" "$out/windows.jpg" || { echo "the Windows program wrote other bytes" >&2; exit 1; }
  row "12. Wine: Windows vs Linux, optimized (s)" "$windows" "$linux" "$(ratio "$windows" "$linux")" "-"
  start=$(median "$wine $exe --version")
  row "12. Wine: a start of the Windows program (s)" "$start" "-" "-" "-"
  echo "(Row 12 runs under Wine: indicative only, not a Windows machine's figure.)"
}

if [ "$only" = optimize ]; then
  optimize_rows
  exit 0
fi
if [ "$only" = windows ]; then
  windows_rows
  exit 0
fi

cjpeg24=$(median "$cjpeg -outfile $out/c24.jpg $pictures/big24.bmp")
ours24=$(ours_median "$out/q24.jpg" "$pictures/big24.bmp")
cmp -s "$out/c24.jpg" "$out/q24.jpg" || echo "warning: the 24-bit outputs differ"
row "1. 24-bit time (s)" "$ours24" "$cjpeg24" "$(ratio "$ours24" "$cjpeg24")" "<= 0.80"
cmem=$(peak "$cjpeg -outfile $out/c24.jpg $pictures/big24.bmp")
qmem=$(peak "$ours --standard-tables -q 60 -o $out/q24.jpg $pictures/big24.bmp")
row "1. 24-bit peak memory (KiB)" "$qmem" "$cmem" "$(ratio "$qmem" "$cmem")" "<= 1.05"

cjpeg8=$(median "$cjpeg -outfile $out/c8.jpg $pictures/big8.bmp")
ours8=$(ours_median "$out/q8.jpg" "$pictures/big8.bmp")
row "2. 8-bit palette time (s)" "$ours8" "$cjpeg8" "$(ratio "$ours8" "$cjpeg8")" "<= 0.90"
qmem8=$(peak "$ours --standard-tables -q 60 -o $out/q8.jpg $pictures/big8.bmp")
limit8=$(( (8000 * 6000 + $(stat -c %s "$out/q8.jpg")) / 1024 + 16384 ))
row "2. 8-bit peak memory vs its limit (KiB)" "$qmem8" "$limit8" "$(ratio "$qmem8" "$limit8")" "<= 1.00"

for form in big8-rle big16-565 big32 big24-topdown; do
  t=$(ours_median "$out/$form.jpg" "$pictures/$form.bmp")
  row "3. $form time vs cjpeg on 24-bit (s)" "$t" "$cjpeg24" "$(ratio "$t" "$cjpeg24")" "<= 1.00"
done

# The forms whose rows get work of their own: alpha flattened, colours through a profile.
for form in big32-alpha big24-profile; do
  t=$(median "$ours --standard-tables -q 60 -o $out/$form.jpg $pictures/$form.bmp")
  row "3. $form time vs cjpeg on 24-bit (s)" "$t" "$cjpeg24" "$(ratio "$t" "$cjpeg24")" "-"
done

batch=$(median "$ours --standard-tables -q 60 $pictures/batch/*.bmp" "rm -f $pictures/batch/[0-9][0-9].jpg")
cbatch=$(median "for f in $pictures/batch/*.bmp; do $cjpeg -outfile \$f.c.jpg \$f; done")
row "4. batch of 16, -j $(nproc) (s)" "$batch" "$cbatch" "$(ratio "$batch" "$cbatch")" "<= 0.55"

# The same batch onto the JPEGs the last run left (synced before and after each rename) and onto none.
onto_new=$(median "$ours --standard-tables -q 60 $pictures/batch/*.bmp" "rm -f $pictures/batch/*.jpg")
onto_existing=$(median "$ours --standard-tables -q 60 $pictures/batch/*.bmp")
row "5. batch onto existing vs new JPEGs (s)" "$onto_existing" "$onto_new" "$(ratio "$onto_existing" "$onto_new")" "-"

# One picture on every core: cjpeg reading a PPM spends its time almost all on encoding, so it is the
# single-core floor; quorvanel-convert gives a single source every processor it may use.
cppm=$(median "$cjpeg -outfile $out/cppm.jpg $pictures/big24.ppm")
one=$(median "taskset -c 0 $ours --standard-tables -q 60 -o $out/one.jpg $pictures/big24.bmp" "rm -f $out/one.jpg")
cmp -s "$out/cppm.jpg" "$out/one.jpg" || echo "warning: the output on one processor differs from cjpeg's"
row "6. 24-bit on 1 processor vs cjpeg on PPM (s)" "$one" "$cppm" "$(ratio "$one" "$cppm")" "-"
if [ "$(nproc)" -ge 2 ]; then
  two=$(median "taskset -c 0,1 $ours --standard-tables -q 60 -o $out/two.jpg $pictures/big24.bmp" "rm -f $out/two.jpg")
  cmp -s "$out/cppm.jpg" "$out/two.jpg" || echo "warning: the output on two processors differs from cjpeg's"
  row "6. 24-bit on 2 processors vs cjpeg on PPM (s)" "$two" "$cppm" "$(ratio "$two" "$cppm")" "<= 0.65"
  # The scaling model's two parts, from the wall time W and the processor time U (user + system) of
  # the two-processor run, medians of 7: the serial part S runs on one thread and the parallel part P
  # on both, so U = S + P and W = S + P / 2. P is the stripes' work as done two at a time (with
  # whatever the processors lose by sharing), and the model T(n) = S + P / n.
  TIMEFORMAT='%3R %3U %3S'
  for _ in 1 2 3 4 5 6 7; do
    rm -f "$out/two.jpg"
    { time taskset -c 0,1 "$ours" --standard-tables -q 60 -o "$out/two.jpg" "$pictures/big24.bmp" >/dev/null; } 2>>"$out/split.txt"
  done
  wall=$(awk '{ print $1 }' "$out/split.txt" | sort -n | sed -n 4p)
  cpu=$(awk '{ print $2 + $3 }' "$out/split.txt" | sort -n | sed -n 4p)
  serial=$(awk -v w="$wall" -v u="$cpu" 'BEGIN { printf "%.3f", 2 * w - u }')
  parallel=$(awk -v w="$wall" -v u="$cpu" 'BEGIN { printf "%.3f", 2 * (u - w) }')
  row "6. model: serial part S (s)" "$serial" "-" "-" "-"
  row "6. model: parallel part P (s)" "$parallel" "-" "-" "-"
  for n in 8 16; do
    t=$(awk -v s="$serial" -v p="$parallel" -v n="$n" 'BEGIN { printf "%.3f", s + p / n }')
    row "6. model: 24-bit on $n processors (s)" "$t" "$cppm" "$(ratio "$t" "$cppm")" "-"
  done
fi

# A tree of 10 000 small pictures: walked and mirrored into a new folder, against cjpeg started once a
# picture by xargs on every processor (writing beside each source, which spares it making folders).
# Each run of the second starts 10 000 processes, so both run fewer times.
tree_count=$(find "$pictures/tree" -name '*.bmp' | wc -l)
tree_runs=${TREE_RUNS:-3}
tree_ours=$(RUNS=$tree_runs median "$ours --standard-tables -q 60 -r -d $out/tree $pictures/tree" "rm -rf $out/tree && mkdir $out/tree")
tree_cjpeg=$(RUNS=$tree_runs median \
  "find $pictures/tree -name '*.bmp' -print0 | xargs -0 -P $(nproc) -I{} $cjpeg -outfile {}.jpg {}" \
  "find $pictures/tree -name '*.jpg' -delete")
find "$pictures/tree" -name '*.jpg' -delete
per_second() { awk -v n="$tree_count" -v t="$1" 'BEGIN { printf "%.0f", n / t }'; }
row "7. tree of $tree_count, -r -d vs xargs -P $(nproc) (s)" "$tree_ours" "$tree_cjpeg" \
  "$(ratio "$tree_ours" "$tree_cjpeg")" "-"
row "7. tree of $tree_count, files/s" "$(per_second "$tree_ours")" "$(per_second "$tree_cjpeg")" \
  "$(ratio "$(per_second "$tree_ours")" "$(per_second "$tree_cjpeg")")" "-"

# Memory that does not grow with the picture: the source is read a chunk of rows at a time and the JPEG
# written as it is made. Budgets in KiB.
row "8. 8000 x 6000 24-bit peak memory (KiB)" "$qmem" "24576" "$(ratio "$qmem" 24576)" "<= 1.00"
if [ -f "$pictures/huge24.bmp" ]; then
  /usr/bin/time -f '%e %M' -o "$out/huge.txt" "$ours" --standard-tables -q 60 -o "$out/huge.jpg" "$pictures/huge24.bmp" >/dev/null
  read -r hugetime hugemem < <(tail -n 1 "$out/huge.txt")
  row "8. 20000 x 20000 24-bit peak memory (KiB)" "$hugemem" "65536" "$(ratio "$hugemem" 65536)" "<= 1.00"
  row "8. 20000 x 20000 24-bit time (s)" "$hugetime" "-" "-" "-"
  # A second such source: a link to the first, which costs no disk and reads the same.
  ln -f "$pictures/huge24.bmp" "$pictures/huge24-b.bmp"
  twomem=$(peak "$ours --standard-tables -q 60 -j 2 $pictures/huge24.bmp $pictures/huge24-b.bmp")
  row "8. two 20000 x 20000 at once, -j 2 (KiB)" "$twomem" "131072" "$(ratio "$twomem" 131072)" "<= 1.00"
  # The window converting it on its worker thread (off screen): the longest gap between ticks of a 1 ms
  # timer on the window's thread, and the window's time in the "ours" column against the command
  # line's in the "cjpeg" column. One run each.
  if [ -x build/bench/quorvanel_window_pause ]; then
    QT_QPA_PLATFORM=offscreen build/bench/quorvanel_window_pause "$pictures/huge24.bmp" "$ours" \
      >"$out/window.txt" 2>/dev/null
    pause=$(awk '/^window:/ { print $8 }' "$out/window.txt")
    window_time=$(awk '/^window:/ { print $11 }' "$out/window.txt")
    command_time=$(awk '/^command line:/ { print $4 }' "$out/window.txt")
    row "9. window: longest event-loop pause (ms)" "$pause" "-" "-" "<= 50"
    row "9. window vs command line, 20000 x 20000 (s)" "$window_time" "$command_time" \
      "$(ratio "$window_time" "$command_time")" "<= 1.00"
  fi
fi

# The preview window on a 1920 x 1080 screen (the offscreen platform's, from a file): from a change of
# quality to the view showing the new JPEG (the median of five changes, and the processor time a change
# costs), then from 100 % to the part in view shown at full size, and the process's peak memory beyond
# what the window takes with a small picture, against the conversion's budget of rows 8 plus the
# encoded JPEG, which the preview holds.
echo '{"screens":[{"name":"bench","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]}' \
  >"$out/screen.json"
preview_line() { QT_QPA_PLATFORM="offscreen:configfile=$out/screen.json" build/bench/quorvanel_quality_preview "$1" 5 2>/dev/null; }
field() { sed -E "s/.*$1.*/\1/" <<<"$2"; }
window_peak=$(field 'peak ([0-9]+) KiB' "$(preview_line "$pictures/tree/0/0/00.bmp")")
preview_row() {  # LABEL PICTURE BUDGET-KIB GOAL
  local line peak budget
  line=$(preview_line "$2")
  row "10. preview $1, quality change to view (ms)" "$(field 'to view ([0-9]+) ms' "$line")" "-" "-" "$4"
  row "10. preview $1, processor time a change (ms)" "$(field 'processor time ([0-9]+) ms' "$line")" "-" "-" "-"
  row "10. preview $1, 100 % view (ms)" "$(field '100 % view ([0-9]+) ms' "$line")" "-" "-" "-"
  peak=$(( $(field 'peak ([0-9]+) KiB' "$line") - window_peak ))
  budget=$(( $3 + $(field 'JPEG ([0-9]+) bytes' "$line") / 1024 ))
  row "10. preview $1, peak memory vs budget + JPEG (KiB)" "$peak" "$budget" "$(ratio "$peak" "$budget")" "<= 1.00"
}
preview_row "8000 x 6000" "$pictures/big24.bmp" 24576 "<= 300"
if [ -f "$pictures/huge24.bmp" ]; then
  preview_row "20000 x 20000" "$pictures/huge24.bmp" 65536 "-"
fi

optimize_rows
windows_rows
