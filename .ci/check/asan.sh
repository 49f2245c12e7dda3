#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The build under AddressSanitizer and UBSan, no recovery, and its tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages g++ cmake ninja-build libgtest-dev pkg-config
cmake --workflow --preset asan
