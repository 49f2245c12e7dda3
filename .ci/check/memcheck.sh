#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# valgrind finds no error in tree-demo, and nothing definitely, indirectly or
# possibly lost.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages g++ cmake ninja-build libgtest-dev valgrind
cmake --preset gcc
cmake --build --preset gcc --target tree-demo
valgrind --error-exitcode=1 --leak-check=full --show-leak-kinds=all \
  --errors-for-leak-kinds=definite,indirect,possible \
  build/gcc/app/tree-demo </dev/null
