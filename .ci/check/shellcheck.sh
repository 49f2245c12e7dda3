#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# No finding of shellcheck on any script under .ci/: the runner, .ci/run,
# the shared helpers and every check.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages shellcheck
mapfile -t scripts < <(git ls-files -- .ci/run .ci/checks '.ci/*.sh')
((${#scripts[@]} > 3))
shellcheck --external-sources "${scripts[@]}"
echo "${#scripts[@]} scripts: no finding"
