#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The g++ build, warnings as errors, and its tests, the consumers included:
# the README's test command.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages g++ cmake ninja-build libgtest-dev pkg-config meson
cmake --workflow --preset test
