# SPDX-License-Identifier: MIT
# The toolchain file of the cross-i686 preset, read when its build directory
# is first configured: cross-compiles for 32-bit x86 Linux with Debian's
# cross compiler (g++-i686-linux-gnu), where time_t and long are 32 bits
# wide, and runs what it builds, the tests among them, under qemu-user
# (qemu-user-static) with the target's libraries from its Debian sysroot.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(_tree_sysroot /usr/i686-linux-gnu)
# GoogleTest, which the cross check builds with this file too, also asks for
# a C compiler.
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386-static -L ${_tree_sysroot})
# Debian 12's qemu-i386 runs no child that a dynamically linked program
# forks (the child hangs or crashes before its first instruction of its own),
# and the death tests fork: linked statically, their children run.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_FIND_ROOT_PATH ${_tree_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
unset(_tree_sysroot)
