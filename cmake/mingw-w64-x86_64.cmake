# SPDX-License-Identifier: MIT
# The toolchain file of the mingw presets, read when a build directory is
# first configured: cross-compiles for 64-bit Windows with Debian's MinGW-w64
# (the posix-threads compiler). How the program is linked depends on the
# library (see app/CMakeLists.txt): with the static library, statically, so
# tree-demo.exe runs on its own; with the DLL, against the C++ runtime's
# DLLs, which are installed beside it.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
