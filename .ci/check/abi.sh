#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shared library's ABI, as abidw reads it from a Debug build's debug
# information, must be the baseline kept for its soname in .ci/abi/. Only the
# public headers' types count, given to abidw by absolute path: with relative
# ones it silently finds no change. The build maps the source root away
# (-ffile-prefix-map), and abidw is told to leave out the other paths, so the
# baseline holds no path of the machine that made it.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages g++ cmake ninja-build abigail-tools binutils
build=build/abi root=$PWD
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DBUILD_SHARED_LIBS=ON -DTREE_BUILD_PROGRAM=OFF -DBUILD_TESTING=OFF \
  -DTREE_INSTALL=OFF "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$root/="
cmake --build "$build"
library=$build/tree/libtree-demo.so
soname=$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[[ -n $soname ]]
headers=(--headers-dir "$root/tree/include"
  --headers-dir "$root/$build/tree/include")
current=$build/$soname.abi baseline=.ci/abi/$soname.abi
abidw --no-show-locs --no-comp-dir-path --no-corpus-path "${headers[@]}" \
  "$library" >"$current"
if grep -F "$root" "$current"; then
  echo "$current holds paths of this machine"
  exit 1
fi
if [[ ! -f $baseline ]]; then
  echo "no ABI baseline for $soname: add $current as $baseline"
  exit 1
fi
status=0
# Both sides are already restricted to the public headers. abidiff is not
# given them again: the files hold no source locations, and without those it
# would filter out every change.
abidiff --no-show-locs "$baseline" "$current" || status=$?
# abidiff's status is a bit field: 4, the ABI changed; 8, incompatibly.
if ((status & 8)); then
  echo "an incompatible change to the ABI of $soname: raise the SOVERSION,"
  echo "and add $build/<new soname>.abi to .ci/abi/ in the same commit"
  exit 1
elif ((status != 0)); then
  echo "the ABI of $soname changed (abidiff: $status): if that is meant,"
  echo "copy $current to $baseline in the same commit"
  exit 1
fi
echo "$soname: the ABI of the baseline"
