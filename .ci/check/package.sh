#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Install from a fresh default build, as the README says, then the binary
# packages: each holds exactly what .ci/packages/ lists. cpack runs from the
# source root with no -B, as the README gives it: the binary packages first,
# the source archive after them, which holds exactly the files that git
# tracks, so neither left anything in the source tree. Installed and packed
# under umasks 077 and 002, every mode comes out as under 022.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages g++ cmake ninja-build g++-mingw-w64-x86-64-posix git unzip

# The package's contents, one path a line below its top folder, files only.
# Written to a file first, so that a failure to read the archive fails the
# check rather than leaving an empty listing to compare.
package_listing() {
  local archive=$1 listing=$2
  cmake -E tar tf "$archive" >"$listing.raw"
  grep -v '/$' "$listing.raw" | sed 's|^[^/]*/||' | LC_ALL=C sort >"$listing"
}

# The documentation that the install rules take from the sources: what git
# tracks of it, under share/doc/tree-demo. Added to the lists in
# .ci/packages/, which hold everything else.
installed_docs() {
  git ls-files -- README.md CONTRIBUTING.md LICENSE 'docs/*.md' |
    sed 's|^|share/doc/tree-demo/|'
}

# Compares a binary package with its list in .ci/packages/.
expect_package_holds() {
  local archive=$1 list=$2 name
  name=$(basename "$list")
  package_listing "$archive" "$log_dir/$name"
  { cat "$list"; installed_docs; } | LC_ALL=C sort >"$log_dir/$name.expected"
  diff -u "$log_dir/$name.expected" "$log_dir/$name"
}

prefix=build/default/prefix
status_before=$(git status --porcelain --untracked-files=all)
rm -rf "$prefix" build/default/packages build/mingw/packages
# Installed and packed under a umask that keeps everything from group and
# others, and the ZIP under one that gives the group write access.
umask 077
cmake --preset default
cmake --build --preset default
version=$(project_version build/default)
cmake --install build/default --prefix "$prefix"
expect_modes "$prefix" < <(tree_modes "$prefix")
expect_golden_listing "$prefix/bin/tree-demo"
[[ -f $prefix/share/man/man1/tree-demo.1 ]]
[[ -f $prefix/lib/pkgconfig/tree-demo.pc ]]
cpack --config build/default/CPackConfig.cmake
tgz=build/default/packages/tree-demo-$version-Linux.tar.gz
expect_package_holds "$tgz" .ci/packages/linux.txt
expect_modes "$tgz" < <(tar -tvzf "$tgz" | tar_modes)
umask 002
cmake --preset mingw
cmake --build --preset mingw
cpack --config build/mingw/CPackConfig.cmake
zip=build/mingw/packages/tree-demo-$version-win64.zip
expect_package_holds "$zip" .ci/packages/windows.txt
expect_modes "$zip" < <(zipinfo "$zip" | grep -E '^[-dl][-rwxsStT]{9} ' |
  awk '{ print $1, $NF }')
# The source archive comes last, so that anything the binary packages left in
# the source tree would show in it.
cpack --config build/default/CPackSourceConfig.cmake
package_listing "build/default/packages/tree-demo-$version.tar.gz" \
  "$log_dir/source.txt"
git ls-files | LC_ALL=C sort >"$log_dir/tracked.txt"
diff -u "$log_dir/tracked.txt" "$log_dir/source.txt"
if [[ $(git status --porcelain --untracked-files=all) != "$status_before" ]]
then
  echo "building and packing changed the source tree:"
  git status --short --untracked-files=all
  exit 1
fi
echo "the packages hold what .ci/packages/ lists, the sources what git tracks"
