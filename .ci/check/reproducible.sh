#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two clones of HEAD, as two machines would have them: at paths of different
# lengths, each built under its own umask, time zone, locale and home, with
# one SOURCE_DATE_EPOCH. Each makes the default build and its TGZ, and the
# Debian packages, shared and static, as the deb check makes them: all of it
# is the same byte for byte, and so are the shared build's program as built
# and the static default build's.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages g++ cmake ninja-build git dpkg-dev file

# Clones HEAD into CLONE and builds it there under UMASK, TZ, LC_ALL and
# HOME, with SOURCE_DATE_EPOCH.
reproducible_build() {
  local clone=$1
  git clone --quiet . "$clone"
  (
    cd "$clone"
    umask "$2"
    export TZ=$3 LC_ALL=$4 HOME=$5 SOURCE_DATE_EPOCH=$6
    cmake --preset default >/dev/null
    cmake --build --preset default >/dev/null
    cpack --config build/default/CPackConfig.cmake >/dev/null
    make_debs build/deb-shared ON >/dev/null
    make_debs build/deb-static OFF >/dev/null
  )
}

root=$PWD/build/reproducible
rm -rf "$root"
mkdir -p "$root/one" "$root/second/clone" "$root/home-one" "$root/home-two"
clones=("$root/one/tree-demo" "$root/second/clone/other-name")
epoch=$(git log -1 --format=%ct)
reproducible_build "${clones[0]}" 077 UTC C "$root/home-one" "$epoch"
reproducible_build "${clones[1]}" 002 Pacific/Kiritimati C.UTF-8 \
  "$root/home-two" "$epoch"
version=$(project_version "${clones[0]}/build/default")
made=(build/default/app/tree-demo
  "build/default/packages/tree-demo-$version-Linux.tar.gz"
  build/deb-shared/app/tree-demo)
# The same packages from both, each build's at least one.
for kind in shared static; do
  [[ -f $(compgen -G "${clones[0]}/build/deb-$kind/packages/*.deb" |
    head -n 1) ]]
done
diff <(cd "${clones[0]}" && ls build/deb-*/packages/*.deb) \
  <(cd "${clones[1]}" && ls build/deb-*/packages/*.deb)
for deb in "${clones[0]}"/build/deb-*/packages/*.deb; do
  made+=("${deb#"${clones[0]}/"}")
done
for file in "${made[@]}"; do
  cmp "${clones[0]}/$file" "${clones[1]}/$file"
  echo "the same from both clones: $file"
done
# Both clones share a file system, and with it the order in which it lists a
# folder; another machine's differs. So the TGZ must not follow it: its
# entries come in the order of their names, each folder's right after it (a
# "/" sorting before every other byte).
tar -tzf "${clones[0]}/${made[1]}" | tr / '\001' | LC_ALL=C sort -c
echo "the TGZ's entries in the order of their names"
