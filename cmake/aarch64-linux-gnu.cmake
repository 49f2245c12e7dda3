# SPDX-License-Identifier: MIT
# The toolchain file of the cross-aarch64 preset, read when its build
# directory is first configured: cross-compiles for 64-bit Arm Linux with
# Debian's cross compiler (g++-aarch64-linux-gnu), where char is unsigned and
# the optimiser's analysis takes other paths than on x86, and runs what it
# builds, the tests among them, under qemu-user (qemu-user-static) with the
# target's libraries from its Debian sysroot.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(_tree_sysroot /usr/aarch64-linux-gnu)
# GoogleTest, which the cross check builds with this file too, also asks for
# a C compiler.
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L ${_tree_sysroot})

set(CMAKE_FIND_ROOT_PATH ${_tree_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
unset(_tree_sysroot)
