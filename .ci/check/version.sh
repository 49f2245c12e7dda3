#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configuring fails when the changelog's top entry is not the version and the
# release date that CMakeLists.txt gives, so a build is all it takes to check
# them. Besides CMakeLists.txt and the changelog, only the examples of the
# README and docs/ may name the version. Then a release as CONTRIBUTING.md
# describes it, made in a copy, must reach tree/version.h.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages cmake ninja-build g++ git

# A release as CONTRIBUTING.md describes it, in a copy of the tracked files:
# another version in project(VERSION) and a changelog entry for it on top.
# Configuring must write that version into tree/version.h, read back through
# the preprocessor as a consumer's #if sees it.
version_header_follows() {
  local version=$1 copy=build/version-bump major minor patch
  IFS=. read -r major minor patch <<<"$version"
  major=$((major + 1)) minor=$(((minor + 13) % 100)) patch=$(((patch + 7) % 100))
  local bumped=$major.$minor.$patch
  rm -rf "$copy"
  mkdir -p "$copy/source"
  git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$copy/source"
  sed -i "s/^  VERSION $version\$/  VERSION $bumped/" "$copy/source/CMakeLists.txt"
  grep -qx "  VERSION $bumped" "$copy/source/CMakeLists.txt"
  local changelog=$copy/source/packaging/changelog
  {
    sed -n '1,/^ -- /p' "$changelog" | sed "1s/($version)/($bumped)/"
    echo
    cat "$changelog"
  } >"$copy/changelog"
  mv "$copy/changelog" "$changelog"
  cmake -S "$copy/source" -B "$copy/build" -G Ninja -DBUILD_TESTING=OFF \
    -DTREE_BUILD_PROGRAM=OFF -DTREE_INSTALL=OFF >/dev/null
  local shown expected
  shown=$(printf '#include <tree/version.h>\n%s\n' \
    'TREE_VERSION_MAJOR TREE_VERSION_MINOR TREE_VERSION_PATCH TREE_VERSION' |
    c++ -E -P -x c++ -I "$copy/build/tree/include" - | tail -n 1)
  expected="$major $minor $patch $(((major * 100 + minor) * 100 + patch))"
  if [[ $shown != "$expected" ]]; then
    echo "released as $bumped, tree/version.h gives \"$shown\", not \"$expected\""
    return 1
  fi
  echo "released as $bumped: tree/version.h gives $shown"
}

cmake --preset default
version=$(project_version build/default)
named=$(git grep -lwF "$version" -- ':!CMakeLists.txt' \
  ':!packaging/changelog' ':!README.md' ':!docs/*.md' || true)
if [[ -n $named ]]; then
  echo "these files name the version $version; take it from the build:"
  echo "$named"
  exit 1
fi
echo "version $version: named in CMakeLists.txt and the changelog alone"
version_header_follows "$version"
