#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tests of processes and terminals synchronise on state, never on time,
# so a machine kept busy by a loop on every core changes nothing but their
# speed. The loops are this check's own and end with it, however it ends.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages g++ cmake ninja-build libgtest-dev pkg-config
cmake --preset gcc
cmake --build --preset gcc
cores=$(nproc)
# The script's exit, on success, on a failure or on a signal, ends the loops.
stress_loops=()
# shellcheck disable=SC2317 # run by the trap
end_loops() {
  local pid
  for pid in "${stress_loops[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait "${stress_loops[@]}" 2>/dev/null || true
  stress_loops=()
}
trap end_loops EXIT
trap 'exit 1' INT TERM HUP
for ((i = 0; i < cores; i++)); do
  (while :; do :; done) &
  stress_loops+=("$!")
done
echo "$cores busy loops: ${stress_loops[*]}"
# A filter that matches nothing would pass: no test is an error.
ctest --test-dir build/gcc -R 'TerminalTest|DemoTest|PipeTest' \
  --repeat until-fail:30 -j "$cores" --output-on-failure --no-tests=error
