#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The suite under the flags that builds for a distribution add: any warning
# they bring out is fixed in the code, never by dropping a flag. Debian's are
# taken as Debian's own CMake builds take them (debian_cxxflags), with the
# build type None, so that they alone decide. Besides, the standard library's
# assertions, and a Release build, which brings its own -O3.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages g++ cmake ninja-build libgtest-dev pkg-config dpkg-dev

# Configures, builds and tests a g++ build with the tests and warnings as
# errors, in build/flags-NAME, of the given build type, with the given
# CXXFLAGS and LDFLAGS in the environment. CMake reads those only when a build
# directory is first configured, so it starts afresh; the tests run with them
# too, so that the consumers they build get the same flags.
suite_with_flags() {
  local name=$1 type=$2 build=build/flags-$1
  local -a env=(env "CXXFLAGS=$3" "LDFLAGS=$4")
  echo "$name: ${env[*]:1}"
  rm -rf "$build"
  "${env[@]}" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DCMAKE_CXX_COMPILER=g++ -DBUILD_TESTING=ON -DTREE_WARNINGS_AS_ERRORS=ON
  "${env[@]}" cmake --build "$build"
  "${env[@]}" ctest --test-dir "$build" -j 8 --output-on-failure \
    --no-tests=error
}

cxxflags=$(debian_cxxflags)
ldflags=$(debian_ldflags)
[[ $cxxflags == *-D_FORTIFY_SOURCE=* && $ldflags == *-z,relro* ]]
suite_with_flags debian None "$cxxflags" "$ldflags"
suite_with_flags assertions Debug -D_GLIBCXX_ASSERTIONS ""
suite_with_flags release Release "" ""
grep -qF -e ' -O3 ' build/flags-release/compile_commands.json
