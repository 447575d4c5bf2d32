#!/usr/bin/env bash
# Builds the fuzz targets with the "fuzz" preset and runs the given ones (default: reader and
# conversion) in parallel, at the lowest priority, for SECONDS each (default 1800). Each target works in
# build-fuzz/work/TARGET/: its growing corpus, seeded with the committed corpora, fuzz/regressions and
# the shared BMP suite (and, for jpeg_source, cjpeg's baseline, progressive and greyscale versions of
# the suite's good pictures); its findings (crash-*, leak-*, timeout-*, oom-*); and its log,
# TARGET.log. Exits 1 when any target found something.
#
#     bash fuzz/run-fuzzers.sh [SECONDS [TARGET...]]
#     targets: reader conversion jpeg_source colour_profile png_stream
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-1800}"
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then targets=(reader conversion); fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null
# The shared BMP suite's folder as the build found it (its files only seed the corpora).
suite="$(sed -n 's/^QUORVANEL_BMPSUITE:PATH=//p' build-fuzz/CMakeCache.txt)"

pids=()
for target in "${targets[@]}"; do
  work="build-fuzz/work/$target"
  mkdir -p "$work/corpus" "$work/findings"
  dictionary=(-dict=fuzz/bmp.dict)
  case "$target" in
    colour_profile) cp -n fuzz/corpus-icc/* "$work/corpus/" 2>/dev/null || true; dictionary=() ;;
    png_stream) cp -n fuzz/corpus-png/* "$work/corpus/" 2>/dev/null || true; dictionary=() ;;
    *) cp -n fuzz/corpus/* fuzz/corpus-jpeg/* fuzz/regressions/* "$suite"/g/*.bmp "$suite"/b/*.bmp "$work/corpus/" \
         2>/dev/null || true ;;
  esac
  if [ "$target" = jpeg_source ]; then
    for picture in "$suite"/g/*.bmp; do
      name="$(basename "$picture" .bmp)"
      cjpeg -quality 80 "$picture" >"$work/corpus/$name.jpg" 2>/dev/null || true
      cjpeg -progressive "$picture" >"$work/corpus/$name-progressive.jpg" 2>/dev/null || true
      cjpeg -grayscale -restart 1 "$picture" >"$work/corpus/$name-grey.jpg" 2>/dev/null || true
    done
    dictionary=()
  fi
  # The README's promise for any source under 1 MiB, as the limits: 256 MiB (-rss_limit_mb, which
  # also bounds each allocation: -malloc_limit_mb defaults to it) and 5 s (-timeout), with inputs up to
  # 1 MiB. The sanitizer's quarantine of freed blocks is kept small so that memory the program gave
  # back does not count against it.
  ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16}" nice -n 19 "build-fuzz/fuzz/fuzz_$target" "$work/corpus" \
    "${dictionary[@]}" -use_value_profile=1 -max_total_time="$seconds" -timeout=5 -rss_limit_mb=256 \
    -max_len=1048576 -print_final_stats=1 -artifact_prefix="$work/findings/" >"$work/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
for target in "${targets[@]}"; do
  echo "$target: $(grep -E 'stat::number_of_executed_units' "build-fuzz/work/$target/$target.log" | tail -1)"
  ls "build-fuzz/work/$target/findings"
done
exit "$status"
