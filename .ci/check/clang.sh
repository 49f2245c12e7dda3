#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The clang++ build, warnings as errors, benchmarks included, and its tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages clang cmake ninja-build libgtest-dev libbenchmark-dev \
  pkg-config
cmake --workflow --preset clang
