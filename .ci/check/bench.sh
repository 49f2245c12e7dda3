#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The benchmarks build, optimised and held to warnings as errors like every
# CI build, and run once at the smallest size.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages g++ cmake ninja-build libbenchmark-dev
cmake --preset bench -DTREE_WARNINGS_AS_ERRORS=ON
cmake --build --preset bench
build/bench/bench/tree-bench --benchmark_filter='/1000$' \
  --benchmark_min_time=0.001
build/bench/bench/tree-list-ratio 3 1000
