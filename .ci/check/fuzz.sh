#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The fuzz target for a bounded time, starting from the checked-in corpus.
# What it adds to the corpus stays in the build tree; a finding is written to
# build/fuzz/artifacts/ and fails the check. Add it to tests/fuzz/corpus/ once
# the fault is fixed, so that every build replays it.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages clang cmake ninja-build libgtest-dev libclang-rt-14-dev
cmake --preset fuzz
cmake --build --preset fuzz
rm -rf build/fuzz/corpus build/fuzz/artifacts
mkdir -p build/fuzz/corpus build/fuzz/artifacts
build/fuzz/tests/fuzz/tree_fuzz -max_total_time=60 -print_final_stats=1 \
  -artifact_prefix=build/fuzz/artifacts/ build/fuzz/corpus tests/fuzz/corpus
