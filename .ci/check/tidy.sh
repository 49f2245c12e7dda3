#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# clang-tidy (.clang-tidy) has no finding on the project's own translation
# units. It takes each one's flags from the clang build; for the few that
# build does not compile (the Windows pause, the fuzz target's libFuzzer
# entry, the consumer example) it takes those of a neighbouring file. The
# consumer's checks of its include path, its version header and its standard
# are left out: they only mean anything with a consumer's flags, and with a
# neighbour's they fail by design.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages clang clang-tidy cmake ninja-build libgtest-dev \
  libbenchmark-dev
# Configuring writes the compile commands and the generated headers that the
# sources include; nothing needs building.
cmake --preset clang
[[ -f build/clang/compile_commands.json ]]
sources=$(git ls-files -- 'tree/*.cpp' 'pause/*.cpp' 'app/*.cpp' \
  'examples/*.cpp' 'tests/*.cpp' 'bench/*.cpp' 'harness/*.cpp' \
  ':!tests/consumer/include_path.cpp' \
  ':!tests/consumer/version_check.cpp' \
  ':!tests/consumer/language_standard.cpp')
[[ -n $sources ]]
xargs -P "$(nproc)" -n 1 clang-tidy -p build/clang --quiet <<<"$sources"
