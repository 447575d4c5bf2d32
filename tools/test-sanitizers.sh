#!/usr/bin/env bash
# Builds the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (the "asan" preset, in
# build-asan/) and runs it; then runs an optimised quorvanel-convert (default build/cli/quorvanel-convert,
# which tools/build.sh makes; tools/test.sh passes build-ci's) over every file of the shared BMP suite
# under valgrind. Fails on any sanitizer report, leak or memory error; g/ files must convert, b/ files
# may fail with a message but nothing worse. Prints the time taken.
#
#     bash tools/test-sanitizers.sh [path/to/quorvanel-convert]
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
convert="${1:-build/cli/quorvanel-convert}"
jobs="$(nproc)"

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
# The suite's folder as the build found it.
suite="$(sed -n 's/^QUORVANEL_BMPSUITE:PATH=//p' build-asan/CMakeCache.txt)"

# Qt leaks a little by itself: the points of mouse events that QtTest synthesises, and the interfaces
# its accessibility cache keeps until exit. Those leaks are recognised by frames inside Qt, which only
# the slow unwinder finds (Qt has no frame pointers), so the window tests run apart with it.
supp="build-asan/qt-leaks.supp"
cat >"$supp" <<'SUPP'
leak:QMutableEventPoint::detach
leak:QPointingDevicePrivate::pointById
leak:QSinglePointEvent::QSinglePointEvent
leak:QAccessible::queryAccessibleInterface
SUPP
ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '^ui_'
if ctest --test-dir build-asan -N -R '^ui_' | grep -q 'Total Tests: [1-9]'; then
  LSAN_OPTIONS="suppressions=$PWD/$supp:fast_unwind_on_malloc=0" \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -R '^ui_'
fi

if [ ! -d "$suite/g" ] || [ ! -d "$suite/b" ]; then
  echo "tools/test-sanitizers.sh: valgrind run skipped: the shared BMP suite is not at $suite"
  echo "tools/test-sanitizers.sh: clean in $((SECONDS - start)) s"
  exit 0
fi

# quorvanel-convert writes each SOURCE.jpg beside its source, so it works on a copy of the suite.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$suite/g" "$suite/b" "$work/"
valgrind_status=99
run_valgrind() {  # FOLDER ALLOWED-EXIT-STATUSES...
  local folder="$1" status=0
  shift
  valgrind -q --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=$valgrind_status \
    "$convert" -j 1 "$work/$folder"/*.bmp 2>"$work/$folder.log" || status=$?
  for allowed in "$@"; do
    if [ "$status" -eq "$allowed" ]; then
      return 0
    fi
  done
  echo "valgrind over $folder/: exit status $status" >&2
  cat "$work/$folder.log" >&2
  return 1
}
run_valgrind g 0
run_valgrind b 0 1

echo "tools/test-sanitizers.sh: clean in $((SECONDS - start)) s"
