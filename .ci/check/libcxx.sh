#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole suite on libc++, so that no test holds the library to what one
# standard library does where the standard lets them differ. GoogleTest comes
# from Debian's sources, built with the compiler and flags that the libcxx
# preset gives, read from a first configure that needs no GoogleTest yet,
# and installed where the preset looks for it.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages clang libc++-dev libc++abi-dev googletest cmake ninja-build \
  pkg-config
cmake --preset libcxx -DBUILD_TESTING=OFF
cache=build/libcxx/CMakeCache.txt
cached() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
compiler=$(cached CMAKE_CXX_COMPILER)
flags=$(cached CMAKE_CXX_FLAGS)
prefix=$(cached GTest_ROOT)
[[ -n $compiler && $flags == *-stdlib=libc++* && -n $prefix ]]
gtest_build=${prefix%/*}/build
rm -rf "$gtest_build" "$prefix"
cmake -S /usr/src/googletest -B "$gtest_build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_CXX_FLAGS="$flags" -DBUILD_GMOCK=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build "$gtest_build"
cmake --install "$gtest_build"
cmake --workflow --preset libcxx
