#!/usr/bin/env bash
# The manual pages break no word with a hyphen of their own, whatever the width they are read at: a
# path or an option cut as "fo-/tos/casa.jpg" cannot be typed back. A line may still end at a hyphen
# that the text holds ("non-interactive").
#     manual_pages_test.sh PAGE...
set -euo pipefail
status=0
for page in "$@"; do
  whole=$(groff -man -Tascii -rLL=2000n "$page" 2>/dev/null | col -b)
  for width in $(seq 36 3 96); do
    rendered=$(groff -man -Tascii -rLL=${width}n "$page" 2>/dev/null | col -b)
    while IFS= read -r pair; do
      # "stem- next": the word as it would read without the break, with its hyphen.
      if ! grep -qF -- "${pair/ /}" <<<"$whole"; then
        echo "$page at $width columns hyphenates: $pair" >&2
        status=1
      fi
    done < <(awk '{ if (last ~ /[[:alnum:]]-$/) { n = split(last, w, " "); print w[n], $1 } last = $0 }' <<<"$rendered")
  done
done
exit $status
