#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages, made as a distribution would make them: configured for
# /usr with Debian's build flags (make_debs), once with the library shared
# and once static, each under a umask other than 022. Each build's packages
# are held to lintian and to their modes, then extracted into one folder and
# used from there, their binaries held to Debian's hardening and their
# control fields to the library they need. Then the shared build's install
# rules: the library relinks when its version script changes, and a
# component installed alone, or an install into a DESTDIR, keeps its modes
# under umask 077; the library package's library is 0644 also where CMake
# installs shared objects executable.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages g++ cmake ninja-build dpkg-dev lintian pkg-config binutils \
  file devscripts

# Every tag, down to the pedantic and the informational ones, is either
# absent or overridden with its reason in packaging/; and every member of
# every package has its mode.
expect_lintian_clean() {
  lintian --pedantic -I --fail-on error,warning,info,pedantic "$@"
  # Once more for the log, with each override and the reason it gives.
  lintian --pedantic -I --fail-on none --show-overrides "$@"
  local deb
  for deb in "$@"; do
    expect_modes "$deb members" < <(ar tv "$deb" |
      awk '{ print "-" $1, $NF }')
    expect_modes "$deb control" < <(dpkg-deb --ctrl-tarfile "$deb" | tar -tv |
      tar_modes)
    expect_modes "$deb data" < <(dpkg-deb --fsys-tarfile "$deb" | tar -tv |
      tar_modes)
  done
}

# The extracted packages in ROOT at work: a /usr build has no run path, so
# LD_LIBRARY_PATH points at the extracted library folder LIBDIR. The package
# is made for /usr, so its .pc file names /usr's own directories, which
# pkg-config maps into the extracted root through the sysroot. A C++17
# consumer is enough for the headers.
expect_extracted_work() {
  local build=$1 root=$2 libdir=$3
  LD_LIBRARY_PATH=$libdir "$root/usr/bin/tree-demo" </dev/null |
    cmp - "$golden"
  # shellcheck disable=SC2046 # the flags are words of their own
  g++ -std=c++17 tests/consumer/main.cpp -o "$build/music" \
    $(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_PATH=$libdir/pkgconfig \
      pkg-config --cflags --libs tree-demo)
  LD_LIBRARY_PATH=$libdir "$build/music" | cmp - tests/consumer/expected.out
  local binary
  for binary in "$root/usr/bin/tree-demo" "$libdir"/libtree-demo.so.*.*; do
    [[ -e $binary ]] || continue
    if readelf -d "$binary" | grep -E 'R(UN)?PATH'; then
      echo "$binary has a run path under /usr"
      return 1
    fi
  done
}

# Debian's hardening, as hardening-check finds it in the binaries. Two
# findings it cannot give here, said in docs/install.md: the library's only
# fortifiable calls are the memcpy and the like inside std::string, which it
# can only call unprotected; and Debian 12's start files carry no
# control-flow marks, so the linker gives the program none. Every object of
# the project's own is checked for those marks instead.
expect_hardened() {
  local kind=$1 build=$2 root=$3 libdir=$4
  hardening-check --nocfprotection "$root/usr/bin/tree-demo"
  if [[ $kind == shared ]]; then
    hardening-check --nocfprotection --nofortify "$libdir"/libtree-demo.so.*.*
  fi
  if [[ $(dpkg-architecture -qDEB_HOST_ARCH_CPU) =~ ^(amd64|i386)$ ]]; then
    local object objects=0
    while IFS= read -r object; do
      objects=$((objects + 1))
      readelf -n "$object" | grep -F 'x86 feature: IBT, SHSTK' >/dev/null ||
        { echo "$object: no control-flow protection"; return 1; }
    done < <(find "$build" -name '*.o')
    ((objects > 0))
    echo "$kind: all $objects objects built with control-flow protection"
  fi
}

# The Depends field of the one package of BUILD and VERSION that a pattern
# names. Called in a command substitution, where errexit does not reach, so
# it fails explicitly.
depends_of() {
  local matches=("$1/packages/${3}_${2}"_*.deb)
  [[ ${#matches[@]} -eq 1 && -f ${matches[0]} ]] || return 1
  dpkg-deb -f "${matches[0]}" Depends
}

# The program depends on the library package, the -dev package too, and the
# library package's shlibs and symbols file are its exports, no more and no
# fewer (dpkg-gensymbols -c4 fails on any difference). Static, nothing
# depends on a library package and there is no shared library.
expect_dependencies() {
  local kind=$1 build=$2 version=$3 libdir=$4 depends
  depends=$(depends_of "$build" "$version" tree-demo)
  echo "$kind: tree-demo depends on: $depends"
  if [[ $kind != shared ]]; then
    [[ $depends != *libtree-demo* ]]
    [[ ! -e $libdir/libtree-demo.so ]]
    return 0
  fi
  local libraries=("$build"/packages/libtree-demo[0-9]*_"$version"_*.deb)
  [[ ${#libraries[@]} -eq 1 && -f ${libraries[0]} ]]
  local library
  library=$(basename "${libraries[0]}")
  library=${library%%_*}
  expect_interface_only "$libdir/libtree-demo.so"
  [[ ", $depends," == *", $library (= $version),"* ]]
  local dev_depends
  dev_depends=$(depends_of "$build" "$version" libtree-demo-dev)
  [[ ", $dev_depends," == *", $library (= $version),"* ]]
  dpkg-deb -I "${libraries[0]}" shlibs | grep -F "$library (>= $version)"
  local runtime=$build/runtime
  rm -rf "$runtime"
  dpkg-deb -x "${libraries[0]}" "$runtime"
  dpkg-deb -I "${libraries[0]}" symbols >"$build/symbols"
  grep -F "@Base $version" "$build/symbols" >/dev/null
  dpkg-gensymbols -c4 -p"$library" -v"$version" -P"$runtime" \
    -I"$build/symbols" -O"$build/symbols.built"
}

# The library package and the -dev package can be installed for several
# architectures side by side.
expect_multiarch() {
  local build=$1 version=$2 deb
  for deb in "$build"/packages/libtree-demo*_"$version"_*.deb; do
    [[ $(dpkg-deb -f "$deb" Multi-Arch) == same ]] ||
      { echo "$deb: not Multi-Arch: same"; return 1; }
  done
  echo "$build: the library packages are Multi-Arch: same"
}

# Makes one build's packages under the given umask and holds them to all of
# the above.
deb_packages() {
  local kind=$1 shared=$2 build=build/deb-$1
  local root=$build/root version multiarch deb
  umask "$3"
  rm -rf "$root"
  make_debs "$build" "$shared"
  local debs=("$build"/packages/*.deb)
  expect_lintian_clean "${debs[@]}"
  version=$(project_version "$build")
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  local libdir=$root/usr/lib/$multiarch
  for deb in "${debs[@]}"; do
    dpkg-deb -x "$deb" "$root"
  done
  expect_extracted_work "$build" "$root" "$libdir"
  expect_hardened "$kind" "$build" "$root" "$libdir"
  expect_dependencies "$kind" "$build" "$version" "$libdir"
  expect_multiarch "$build" "$version"
  echo "$kind: lintian-clean packages that work extracted"
}

deb_packages shared ON 077
deb_packages static OFF 002

build=build/deb-shared
# A change to the linker's version script relinks the library: the build
# knows the library depends on it.
ninja -C "$build" -t query "tree/libtree-demo.so.$(project_version "$build")" |
  grep -F cmake/libtree-demo.map
# The runtime component installed alone, and the whole install into a
# DESTDIR, keep their modes under umask 077, as the packages do.
umask 077
rm -rf "$build/runtime-alone" "$build/destdir"
cmake --install "$build" --component runtime --prefix "$build/runtime-alone"
expect_modes "runtime alone" < <(tree_modes "$build/runtime-alone")
[[ -n $(find "$build/runtime-alone" -name 'libtree-demo.so.*' -type f) ]]
DESTDIR=$PWD/$build/destdir cmake --install "$build"
expect_modes DESTDIR < <(tree_modes "$build/destdir")
[[ -x $build/destdir/usr/bin/tree-demo ]]
# Where CMake installs shared objects executable, as it does but on Debian,
# the package's shared library is still 0644. The build is put back after,
# however the check ends.
trap 'cmake "$build" -UCMAKE_INSTALL_SO_NO_EXE >/dev/null' EXIT
cmake "$build" -DCMAKE_INSTALL_SO_NO_EXE=0
cpack -G DEB --config "$build/CPackConfig.cmake"
for deb in "$build"/packages/libtree-demo[0-9]*.deb; do
  expect_modes "$deb data, CMAKE_INSTALL_SO_NO_EXE=0" < <(dpkg-deb \
    --fsys-tarfile "$deb" | tar -tv | tar_modes)
done
