#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# With the library shared, the tests (consumers included) use the shared
# library, and the installed program finds it relative to itself: a prefix
# that has been moved still runs. The library exports its interface alone.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages g++ cmake ninja-build libgtest-dev pkg-config binutils meson
cmake --workflow --preset shared
first=build/shared/prefix-first moved=build/shared/prefix-moved
rm -rf "$first" "$moved"
cmake --install build/shared --prefix "$first"
mv "$first" "$moved"
readelf -d "$moved/bin/tree-demo" >"$log_dir/shared.readelf"
grep -F 'Shared library: [libtree-demo.so.1]' "$log_dir/shared.readelf"
grep -F "Library runpath: [\$ORIGIN/../lib]" "$log_dir/shared.readelf"
expect_golden_listing "$moved/bin/tree-demo"
expect_interface_only build/shared/tree/libtree-demo.so
