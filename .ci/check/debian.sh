#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release built the Debian way: the source archive made as
# docs/install.md says and unpacked, the minimal packaging in .ci/debian/
# added as its debian/ folder, and dpkg-buildpackage -us -uc -b, whose
# dh_auto_test runs the whole suite through make. Every test passes, none is
# skipped. The packages are then installed in a mount namespace of this
# check's own, with overlays over /usr, /etc and /var so that the machine
# stays as it was: the program runs, a pkg-config consumer builds and runs;
# with that copy in /usr made faulty, the build's consumer tests still pass
# through make, and no make warns of its jobserver; purged, the packages
# leave nothing behind. Mounting in a namespace takes root, so unlike the
# other checks this one runs as root alone, not with sudo at hand.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

if [[ $(id -u) -ne 0 ]]; then
  echo "the debian check mounts overlays in a namespace of its own: run it as root"
  exit 1
fi

ensure_packages build-essential cmake ninja-build debhelper dpkg-dev \
  libgtest-dev pkg-config git util-linux

work=$PWD/build/debian
rm -rf "$work"
mkdir -p "$work"

# The release archive, unpacked, with the packaging beside the sources. The
# changelog, the symbols file and the copyright come from the project's own:
# the changelog as it is, the symbols with the version filled in, the
# licence in Debian's machine-readable format.
cmake --preset default
version=$(project_version build/default)
cpack --config build/default/CPackSourceConfig.cmake
tar -xzf "build/default/packages/tree-demo-$version.tar.gz" -C "$work"
source_dir=$work/tree-demo-$version
[[ ! -e $source_dir/debian ]]
cp -R .ci/debian "$source_dir/debian"
cp packaging/changelog "$source_dir/debian/changelog"
sed "s/@PROJECT_VERSION@/$version/g" packaging/libtree-demo1.symbols.in \
  >"$source_dir/debian/libtree-demo1.symbols"
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: tree-demo"
  echo
  echo "Files: *"
  echo "Copyright: $(sed -n 's/^Copyright \((c) \)\{0,1\}//p' LICENSE)"
  echo "License: Expat"
  sed -n '/^Permission is hereby granted/,$p' LICENSE | sed 's/^$/./; s/^/ /'
} >"$source_dir/debian/copyright"

jobs=$(nproc)
((jobs <= 4)) || jobs=4
log=$work/build.log
(cd "$source_dir" && DEB_BUILD_OPTIONS="parallel=$jobs" \
  dpkg-buildpackage -us -uc -b) >"$log" 2>&1 || { tail -n 200 "$log"; exit 1; }

# The whole suite ran and passed through make, with nothing skipped.
total=$(ctest --test-dir "$source_dir"/obj-* -N | sed -n 's/^Total Tests: //p')
((total > 0))
grep -F "100% tests passed, 0 tests failed out of $total" "$log"
grep -E 'Test +#[0-9]+: consumer\.pkg-config .* Passed' "$log"
if grep -E '\*\*\*Skipped|Not Run|jobserver unavailable' "$log"; then
  echo "dh_auto_test skipped tests, or a make lost its jobserver"
  exit 1
fi
echo "dh_auto_test: all $total tests passed, none skipped"

mapfile -t packages < <(sed -n 's/^Package: //p' .ci/debian/control)
debs=()
for package in "${packages[@]}"; do
  debs+=("$work/${package}_${version}_$(dpkg --print-architecture).deb")
  [[ -f ${debs[-1]} ]]
  if [[ $package == lib* ]]; then
    [[ $(dpkg-deb -f "${debs[-1]}" Multi-Arch) == same ]]
  fi
done

# Inside the namespace, with the packages installed: the copy in /usr made
# faulty in every part a consumer could take (headers, library, CMake
# package, .pc file), then the build's consumer tests once more, which must
# not touch it. They run through make with their arguments given as a user
# gives them (ARGS=...), so that make's jobserver reaches ctest in
# MAKEFLAGS, which the tests drop for the makes they run
# (tests/CMakeLists.txt): none of those may warn of it. What they print is
# in ctest's log. A parallel level of its own in the environment would have
# every make start a jobserver of its own. The source tree now holds the
# packages' staging folders, which the source archive that FetchContent
# takes would carry.
consumers_beside_a_faulty_copy() {
  local obj=$1 libdir file
  libdir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  for file in /usr/include/tree/*.h; do
    echo '#error "the copy in /usr"' >"$file"
  done
  for file in "$libdir"/libtree-demo.so.*.*; do
    : >"$file"
  done
  echo 'message(FATAL_ERROR "the copy in /usr")' \
    >"$libdir/cmake/tree-demo/tree-demo-config.cmake"
  sed -i 's|^Cflags: .*|Cflags: -include /the-copy-in-usr.h|' \
    "$libdir/pkgconfig/tree-demo.pc"
  ldconfig 2>/dev/null
  if echo '#include <tree/file.h>' | g++ -x c++ -fsyntax-only - 2>/dev/null
  then
    echo "the faulty copy in /usr is not the system's"
    return 1
  fi
  env -u CMAKE_BUILD_PARALLEL_LEVEL make -C "$obj" -j"$jobs" test \
    ARGS="-L consumer -E consumer.FetchContent -j$jobs" \
    >"$work/consumers.log" 2>&1 || { cat "$work/consumers.log"; return 1; }
  if grep -F 'jobserver unavailable' "$work/consumers.log" \
    "$obj/Testing/Temporary/LastTest.log"; then
    echo "the consumer tests' makes lost the jobserver"
    return 1
  fi
  echo "beside a faulty copy in /usr, the consumer tests pass through make"
}

# Runs inside the namespace: installs the packages over overlays whose
# upper layers are under SCRATCH, uses them, and purges them.
install_and_use() {
  local scratch=$1 dir package
  shift
  for dir in usr etc var; do
    mkdir -p "$scratch/$dir/upper" "$scratch/$dir/work"
    mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$scratch/$dir/upper,workdir=$scratch/$dir/work" "/$dir"
  done
  dpkg -i "$@"
  tree-demo </dev/null | cmp - tests/golden/tree-demo.out
  # shellcheck disable=SC2046 # the flags are words of their own
  g++ -std=c++17 tests/consumer/main.cpp -o "$scratch/music" \
    $(pkg-config --cflags --libs tree-demo)
  "$scratch/music" | cmp - tests/consumer/expected.out
  echo "installed: the program and a pkg-config consumer work"
  consumers_beside_a_faulty_copy "$obj"
  dpkg --purge "${packages[@]}"
  for package in "${packages[@]}"; do
    if dpkg-query -W "$package" 2>/dev/null; then
      echo "$package is still known to dpkg"
      return 1
    fi
  done
}
scratch=$work/overlays
rm -rf "$scratch"
mkdir -p "$scratch"
obj=$(echo "$source_dir"/obj-*)
[[ -d $obj ]]
unshare --mount --propagation private bash -c "set -euo pipefail
$(declare -p packages obj jobs work)
$(declare -f consumers_beside_a_faulty_copy install_and_use)
install_and_use \"\$@\"" install-and-use "$scratch" "${debs[@]}"

# Nothing is left behind: no file in /usr, in /etc none that differs from the
# machine's own, no folder that the machine does not have, and in /var no
# file of these packages' and no entry of dpkg's for them.
left=0
for dir in usr etc; do
  while IFS= read -r path; do
    upper=$scratch/$dir/upper/$path
    if [[ -d $upper && ! -L $upper ]]; then
      [[ -d /$dir/$path ]] && continue
    elif [[ $dir == etc ]] && cmp -s "$upper" "/$dir/$path"; then
      continue
    fi
    echo "left behind: /$dir/$path"
    left=1
  done < <(cd "$scratch/$dir/upper" && find . -mindepth 1 -printf '%P\n')
done
if find "$scratch/var/upper" -name '*tree-demo*' | grep .; then
  left=1
fi
if grep -E "^Package: ($(IFS='|'; echo "${packages[*]}"))$" \
  "$scratch/var/upper/lib/dpkg/status"; then
  left=1
fi
((left == 0))
[[ ! -e /usr/bin/tree-demo ]]
echo "purged: nothing left behind, and the machine as it was"
