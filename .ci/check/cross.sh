#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The build on other processors, with Debian's cross compilers: 32-bit x86
# (a 32-bit time_t and long) as a Debug build, and 64-bit Arm, where the
# optimiser takes other paths, as a Release (-O3) build; each with the tests
# and warnings as errors, built whole. Under qemu-user, each tree-demo writes
# the golden bytes and the library's tests (ctest -L library) pass; the tests
# of processes and terminals are built but not run, as the emulator runs no
# other program for them. GoogleTest is built for each from Debian's sources
# with the preset's own toolchain file.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages g++-i686-linux-gnu g++-aarch64-linux-gnu qemu-user-static \
  googletest cmake ninja-build binutils

# Builds and tests the preset PRESET, whose programs are for the ELF machine
# MACHINE (as readelf names it) and run under EMULATOR with the target's
# libraries from SYSROOT.
cross_build() {
  local preset=$1 machine=$2 emulator=$3 sysroot=$4 build=build/$1
  cmake --preset "$preset" -DBUILD_TESTING=OFF
  local toolchain gtest_dir
  toolchain=$(cache_value "$build" CMAKE_TOOLCHAIN_FILE)
  gtest_dir=$(cache_value "$build" GTest_DIR)
  [[ -f $toolchain && $gtest_dir == */lib/cmake/GTest ]]
  build_googletest "${gtest_dir%/lib/cmake/GTest}" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  local program=$build/app/tree-demo
  readelf -h "$program" | grep -E "^ *Machine: +$machine\$"
  "$emulator" -L "$sysroot" "$program" </dev/null | cmp - "$golden"
  echo "$program: the golden listing under $emulator"
  ctest --preset "$preset"
}

cross_build cross-i686 'Intel 80386' qemu-i386-static /usr/i686-linux-gnu
cross_build cross-aarch64 AArch64 qemu-aarch64-static /usr/aarch64-linux-gnu
