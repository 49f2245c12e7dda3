#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual page formats with groff without a warning (groff reports what it
# cannot format as warnings and still succeeds, so the check is that it says
# nothing at all), and what it quotes word for word shows whole at 40, 60 and
# 80 columns.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages groff-base g++ cmake ninja-build
cmake --preset default
page=build/default/app/tree-demo.1
[[ -f $page ]]
warnings=$(groff -man -ww -z "$page" 2>&1)
if [[ -n $warnings ]]; then
  echo "$warnings"
  exit 1
fi
# What the page quotes word for word: the prompt and the messages, taken from
# where they are defined, and the commands of its examples. Each must show
# whole at every width, wrapped at most at its blanks: hyphenated, it would
# not be found.
literals=()
literals+=("$(tail -n 1 "$golden")")
while IFS= read -r literal; do
  literals+=("$literal")
done < <(grep -o '"tree-demo: [^"\\]*' app/main.cpp | cut -c2-)
literals+=('tree-demo | grep Total' 'printf x | tree-demo'
  'tree-demo </dev/null' 'tree-demo | head -1' 'stty sane')
if ((${#literals[@]} < 8)); then
  echo "expected the prompt, two messages and five commands: ${literals[*]}"
  exit 1
fi
for width in 40 60 80; do
  shown=$(groff -man -Tascii -rLL="${width}n" -P-cbou "$page" |
    tr -s ' \t\n' '   ')
  for literal in "${literals[@]}"; do
    literal=$(printf '%s' "$literal" | tr -s ' \t' '  ' | sed 's/ *$//')
    if [[ $shown != *"$literal"* ]]; then
      echo "$page at $width columns: not whole: $literal"
      exit 1
    fi
  done
done
echo "$page: no warning; ${#literals[@]} literals whole at 40, 60 and 80 columns"
