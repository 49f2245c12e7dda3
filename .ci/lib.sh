# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The helpers that several CI scripts share, sourced from the source root:
# packages, the facts a check reads from the tree or a build (the golden
# listing, the version, Debian's flags), and the expectations that more than
# one check holds a build or a package to. A helper that one check alone uses
# stays in that check's script.

readonly log_dir=build/checks
readonly golden=tests/golden/tree-demo.out
mkdir -p "$log_dir"

# Installs those of the given Debian packages that are not installed yet.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null |
      grep -q 'install ok installed' || missing+=("$pkg")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  local sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    "${missing[@]}"
}

# A value from the CMake cache of a configured build directory.
cache_value() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# GoogleTest for a build that cannot use Debian's own, one for another
# machine: built from Debian's sources with the CMake options given (a
# toolchain file) and installed in PREFIX, where the build's preset finds it.
build_googletest() {
  local prefix=$1 build=${1%/*}/build
  shift
  [[ -n $prefix ]]
  ensure_packages googletest cmake ninja-build
  rm -rf "$build" "$prefix"
  cmake -S /usr/src/googletest -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  cmake --build "$build"
  cmake --install "$build"
}

# The golden output is the listing, then the prompt on a line of its own: the
# number of lines the listing takes comes from the file, not from here.
listing_lines() {
  echo $(($(wc -l <"$golden") - 1))
}

# The version that a configured build directory was made with, read from the
# CMake package's version file: the checks name no version of their own.
project_version() {
  local file=$1/tree-demo-config-version.cmake version
  version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$file")
  [[ -n $version ]] || { echo "no version in $file" >&2; return 1; }
  echo "$version"
}

# Debian's build flags, as a package build takes them from dpkg-buildflags
# with every hardening feature on, in the one form that every check building
# the Debian way uses: CMake reads no CPPFLAGS, so the preprocessor's flags
# (_FORTIFY_SOURCE among them) go before CXXFLAGS, as debhelper puts them.
# This dpkg's hardening set lacks control-flow protection on x86, which later
# ones have, so it is added there. dpkg-buildflags maps the current
# directory, the source root, to "." in what the compiler records. Called
# in command substitutions, where errexit does not reach, so each step fails
# explicitly.
debian_flags() {
  DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"
}
debian_cxxflags() {
  local cppflags cxxflags cpu
  cppflags=$(debian_flags CPPFLAGS) || return 1
  cxxflags=$(debian_flags CXXFLAGS) || return 1
  cpu=$(dpkg-architecture -qDEB_HOST_ARCH_CPU) || return 1
  local flags="$cppflags $cxxflags"
  if [[ $flags != *-fcf-protection* && $cpu =~ ^(amd64|i386)$ ]]; then
    flags+=" -fcf-protection"
  fi
  echo "$flags"
}
debian_ldflags() {
  debian_flags LDFLAGS
}

# The listing that a program prints with no input, and with no
# LD_LIBRARY_PATH to find a library by, must be the golden one.
expect_golden_listing() {
  local program=$1
  env -u LD_LIBRARY_PATH "$program" </dev/null | cmp - "$golden"
  echo "$program: the golden listing"
}

# A shared library exports tree's interface and nothing else: no internal
# class of its own, no instantiation of the standard library.
expect_interface_only() {
  local library=$1 symbols others
  symbols=$(nm -DC --defined-only "$library" | cut -d' ' -f3-)
  [[ -n $symbols ]]
  others=$(grep -Ev '^((vtable|typeinfo|typeinfo name) for )?tree::' \
    <<<"$symbols" || true)
  others+=$(grep -E '^((vtable|typeinfo|typeinfo name) for )?tree::internal::' \
    <<<"$symbols" || true)
  if [[ -n $others ]]; then
    echo "$library exports more than its interface:"
    echo "$others"
    return 1
  fi
  echo "$library: $(wc -l <<<"$symbols") symbols, all of tree's interface"
}

# The modes of an install tree or a package, read as "MODE PATH" lines, MODE
# as ls writes it: folders 0755, the programs in bin/ and a package's
# maintainer scripts 0755, every other file 0644 (a shared library under
# lib/ too, as Debian asks), links aside. Whatever the umask they were made
# under.
expect_modes() {
  local label=$1 mode path expected count=0 wrong=0
  while read -r mode path; do
    count=$((count + 1))
    case $mode in
      l*) continue ;;
      d*) expected=drwxr-xr-x ;;
      *)
        if [[ /$path =~ /bin/[^/]+$ || $path =~ ^(\./)?(pre|post)(inst|rm)$ ]]
        then
          expected=-rwxr-xr-x
        else
          expected=-rw-r--r--
        fi
        ;;
    esac
    if [[ $mode != "$expected" ]]; then
      echo "$label: ${path:-.} has the mode $mode, not $expected"
      wrong=1
    fi
  done
  ((count > 0 && wrong == 0))
  echo "$label: the modes of all $count entries as they should be"
}

# The modes of an installed tree, and of a tar archive as tar -tv lists it,
# as expect_modes reads them.
tree_modes() {
  find "$1" -printf '%M %P\n'
}
tar_modes() {
  awk '{ print $1, $6 }'
}

# Configures BUILD for /usr with Debian's build flags and makes its packages
# into BUILD/packages, the library shared or not as SHARED says. The build
# type None adds no flags of its own.
make_debs() {
  local build=$1 shared=$2 cxxflags ldflags
  cxxflags=$(debian_cxxflags)
  ldflags=$(debian_ldflags)
  rm -rf "$build/packages"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_SHARED_LIBS="$shared" "-DCMAKE_CXX_FLAGS=$cxxflags" \
    "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags"
  cmake --build "$build"
  cpack -G DEB --config "$build/CPackConfig.cmake"
}
