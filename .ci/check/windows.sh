#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The cross-built program under Wine, with a key waiting on standard input:
# the listing with Windows line endings, then the command processor's own
# prompt, and success. Once built with the static library, once with the DLL:
# that one is run from its unpacked ZIP, beside the DLLs the ZIP carries, and
# also with its output on a full device, where it must fail as it says. Then
# the library's tests, built for Windows against a GoogleTest cross-built
# from Debian's sources, pass under Wine; those of processes and terminals
# are POSIX by nature and not built for Windows (tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages g++-mingw-w64-x86-64-posix wine wine64 cmake ninja-build \
  googletest

# Runs a tree-demo.exe under Wine with a key on standard input and holds its
# output to the golden listing, in CR LF, and the prompt.
wine_expect_listing() {
  local program=$1 out=$2 status=0 lines
  lines=$(listing_lines)
  printf 'x' | wine "$program" >"$out" || status=$?
  wineserver -k 2>/dev/null || true
  echo "$program: exit status $status"
  [[ $status -eq 0 ]]
  head -n "$lines" "$golden" | sed 's/$/\r/' >"$out.expected"
  head -n "$lines" "$out" >"$out.listing"
  diff "$out.expected" "$out.listing"
  local prompt
  prompt=$(tail -n +"$((lines + 1))" "$out")
  echo "after the listing: \"$prompt\""
  [[ "$prompt" == "Press any key to continue"* ]]
}

cmake --preset mingw
cmake --build --preset mingw
export WINEPREFIX="$PWD/build/mingw/wineprefix" WINEDEBUG=-all
wine_expect_listing build/mingw/app/tree-demo.exe build/mingw/tree-demo.out

cmake --preset mingw-shared
cmake --build --preset mingw-shared
build=build/mingw-shared
version=$(project_version "$build")
rm -rf "$build/packages" "$build/unpacked"
cpack --config "$build/CPackConfig.cmake"
mkdir -p "$build/unpacked"
(cd "$build/unpacked" && cmake -E tar xf "../packages/tree-demo-$version-win64.zip")
bin=$build/unpacked/tree-demo-$version-win64/bin
ls "$bin"
[[ -f $bin/libtree-demo.dll ]]
wine_expect_listing "$bin/tree-demo.exe" "$build/tree-demo.out"
status=0
printf 'x' | wine "$bin/tree-demo.exe" >/dev/full 2>"$build/full.err" ||
  status=$?
wineserver -k 2>/dev/null || true
cat "$build/full.err"
echo "exit status on a full device: $status"
[[ $status -eq 1 ]]
grep -F 'tree-demo: error writing' "$build/full.err"

# The preset names the toolchain file and where it finds GoogleTest. The
# file names no C compiler, which GoogleTest's own build asks for too: the
# same MinGW-w64's. ctest runs each test program under Wine, the preset's
# emulator, in the prefix that the runs above made, several at a time: one
# wine server stays up for all of them (-p), as one that ends with the last
# of its programs can refuse the next program started just then. Wine's own
# services are started first, away from ctest's pipes: started by a test,
# they would hold its output open, and ctest waiting on it, for as long as
# the server lives.
build=build/mingw-tests
cmake --preset mingw-tests -DBUILD_TESTING=OFF
toolchain=$(cache_value "$build" CMAKE_TOOLCHAIN_FILE)
gtest_dir=$(cache_value "$build" GTest_DIR)
[[ -f $toolchain && $gtest_dir == */lib/cmake/GTest ]]
build_googletest "${gtest_dir%/lib/cmake/GTest}" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix
cmake --preset mingw-tests
cmake --build --preset mingw-tests
# The server and the services end with the check, however it ends.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine wineboot </dev/null >/dev/null 2>&1
ctest --preset mingw-tests
