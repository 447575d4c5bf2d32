#!/usr/bin/env bash
# Fails, listing them, when C++ files of the project are not laid out as .clang-format says; fix a file
# with `clang-format -i FILE`. The files are found without git (a tree unpacked from an archive has no
# .git), and a missing clang-format fails the check rather than passing it unchecked.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed (bash tools/install-deps.sh installs it)" >&2
  exit 1
fi
mapfile -d '' -t files < <(find . \( -path './build*' -o -path './.git' \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if ((${#files[@]} == 0)); then
  echo "check-format: no C++ file found under $PWD" >&2
  exit 1
fi
clang-format --dry-run --Werror "${files[@]}"
echo "check-format: ${#files[@]} files laid out as .clang-format says"
