#!/usr/bin/env bash
# Holds the README's "Layout" section to the tree: every folder it names in backticks (a word ending
# in "/") exists, and every folder of the tree that holds source, tests or scripts, down to the
# libraries' own folders and the folders inside the JPEG library and the window, is named there.
# (The build folders and dist/, where the Windows packages are made, are outputs, not the tree.)
#     readme_layout_test.sh SOURCE-DIR
set -euo pipefail
cd "$1"
layout=$(awk '/^## Layout/ {inside = 1; next} /^## / {inside = 0} inside' README.md)
mapfile -t named < <(grep -o '`[A-Za-z0-9_.-][A-Za-z0-9_./-]*/`' <<<"$layout" | tr -d '`' | sed 's|/$||' | sort -u)
failed=0
for folder in "${named[@]}"; do
  if [ ! -d "$folder" ]; then
    echo "README's Layout names $folder/, which does not exist"
    failed=1
  fi
done
# The folders a newcomer looks for: the top level, the libraries under conversion/, and the folders
# that group the JPEG library and the window by job.
mapfile -t present < <({
  find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' ! -name 'build*' ! -name dist
  find ./conversion ./conversion/jpeg ./ui -mindepth 1 -maxdepth 1 -type d
} | sed 's|^\./||' | sort)
for folder in "${present[@]}"; do
  if ! printf '%s\n' "${named[@]}" | grep -qx -- "$folder"; then
    echo "README's Layout does not name $folder/"
    failed=1
  fi
done
exit "$failed"
