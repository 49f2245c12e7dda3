#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every C++ file matches .clang-format.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages clang-format
sources=$(git ls-files -- '*.cpp' '*.h')
[[ -n $sources ]]
xargs clang-format --dry-run --Werror <<<"$sources"
