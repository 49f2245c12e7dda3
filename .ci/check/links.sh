#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every relative link in the project's Markdown pages leads to a page or the
# licence, tracked by git (an #anchor aside). The pages and the licence are
# installed together, so a link into the sources would break there.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

broken=0
while IFS= read -r page; do
  while IFS= read -r target; do
    target=${target%%#*}
    [[ -n $target ]] || continue
    resolved=$(realpath -m --relative-to=. "$(dirname "$page")/$target")
    if [[ $resolved != *.md && $resolved != LICENSE ]] ||
      ! git ls-files --error-unmatch -- "$resolved" >/dev/null 2>&1; then
      echo "$page: a link to $target, not a tracked page or the licence"
      broken=1
    fi
  done < <(grep -oE '\]\([^) ]+\)' "$page" | sed -E 's/^\]\((.*)\)$/\1/' |
    grep -vE '^[a-z]+:' || true)
done < <(git ls-files -- '*.md')
[[ $broken -eq 0 ]]
echo "every relative link leads to a tracked page or the licence"
