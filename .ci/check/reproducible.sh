#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two clones of HEAD, as two machines would have them: at paths of different
# lengths, each cloned and built under its own umask, time zone, locale,
# home and user (root, and another where the check runs as root), with one
# SOURCE_DATE_EPOCH. Each makes the default build and its TGZ, the source
# archive, the Windows build's ZIP, and the Debian packages, shared and
# static, as the deb check makes them: every archive is the same byte for
# byte, and so are the shared build's program as built and the static
# default build's. The source archive's modes are 0644 and 0755, whatever
# the umask the clone was made under.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages g++ cmake ninja-build git dpkg-dev file zip unzip \
  g++-mingw-w64-x86-64-posix

# Clones HEAD into CLONE under UMASK, then builds it there under the same
# umask and TZ, LC_ALL and HOME, with SOURCE_DATE_EPOCH, as the user that
# the remaining words run it as (none: this one).
reproducible_build() {
  local clone=$1 mask=$2 zone=$3 locale=$4 home=$5 epoch=$6
  shift 6
  (umask "$mask" && git clone --quiet . "$clone")
  # The clone and the home belong to whoever builds there.
  if (($# > 0)); then
    chown -R "$("$@" id -u):$("$@" id -g)" "$clone" "$home"
  fi
  # shellcheck disable=SC2016 # expanded by the shell that builds
  "$@" env -C "$clone" TZ="$zone" LC_ALL="$locale" HOME="$home" \
    SOURCE_DATE_EPOCH="$epoch" bash -c '
    set -euo pipefail
    umask "$1"
    source .ci/lib.sh
    cmake --preset default
    cmake --build --preset default
    cpack --config build/default/CPackConfig.cmake
    cpack --config build/default/CPackSourceConfig.cmake
    cmake --preset mingw
    cmake --build --preset mingw
    cpack --config build/mingw/CPackConfig.cmake
    make_debs build/deb-shared ON
    make_debs build/deb-static OFF
  ' reproducible-build "$mask" >"$clone.log" 2>&1 ||
    { cat "$clone.log"; return 1; }
}

# The second build runs as a user other than root where the check can
# switch to one.
other_user=()
if [[ $(id -u) -eq 0 ]]; then
  other_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

root=$PWD/build/reproducible
rm -rf "$root"
mkdir -p "$root/one" "$root/second/clone" "$root/home-one" "$root/home-two"
chmod 755 "$root" "$root/second" "$root/second/clone"
clones=("$root/one/tree-demo" "$root/second/clone/other-name")
epoch=$(git log -1 --format=%ct)
reproducible_build "${clones[0]}" 077 UTC C "$root/home-one" "$epoch"
reproducible_build "${clones[1]}" 002 Pacific/Kiritimati C.UTF-8 \
  "$root/home-two" "$epoch" "${other_user[@]}"
echo "the second clone built as: $(stat -c %U "${clones[1]}/build/default")"
version=$(project_version "${clones[0]}/build/default")
tgz=build/default/packages/tree-demo-$version-Linux.tar.gz
source_archive=build/default/packages/tree-demo-$version.tar.gz
zip=build/mingw/packages/tree-demo-$version-win64.zip
made=(build/default/app/tree-demo "$tgz" "$source_archive" "$zip"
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
# folder; another machine's differs. So no archive may follow it: the
# entries come in the order of their names, each folder's right after it (a
# "/" sorting before every other byte).
for file in "$tgz" "$source_archive"; do
  tar -tzf "${clones[0]}/$file" | tr / '\001' | LC_ALL=C sort -c
done
zipinfo -1 "${clones[0]}/$zip" | tr / '\001' | LC_ALL=C sort -c
echo "the archives' entries in the order of their names"
# The ZIP's times are UTC, from SOURCE_DATE_EPOCH, whatever the packer's
# zone (a ZIP's time has two seconds' steps, so an odd second may go up to
# the next minute); and no entry carries an extra field, where the packer's
# user and group would be.
minutes=" $(TZ=UTC date -d "@$epoch" +%Y%m%d.%H%M) "
minutes+=" $(TZ=UTC date -d "@$((epoch + 1))" +%Y%m%d.%H%M) "
entries=0
while read -r time name; do
  entries=$((entries + 1))
  [[ $minutes == *" ${time%??} "* ]] ||
    { echo "$zip: $name is dated $time, not at${minutes}UTC"; exit 1; }
done < <(zipinfo -T -l "${clones[0]}/$zip" | grep -E '^[-dl][-rwxsStT]{9} ' |
  awk '{ print $8, $NF }')
((entries > 0))
if zipinfo -v "${clones[0]}/$zip" | grep -F 'length of extra field' |
  grep -vF ' 0 bytes'; then
  echo "$zip: entries with extra fields"
  exit 1
fi
echo "the ZIP's $entries entries dated from SOURCE_DATE_EPOCH in UTC, no owner"
# The clone made under umask 077 has 0600 files and 0700 folders; the source
# archive has the modes git keeps.
while read -r mode path; do
  path=${path#*/}
  case $mode in
    d*) expected=drwxr-xr-x ;;
    *)
      if [[ $(git ls-files -s -- "$path" | cut -c1-6) == 100755 ]]; then
        expected=-rwxr-xr-x
      else
        expected=-rw-r--r--
      fi
      ;;
  esac
  [[ $mode == "$expected" ]] ||
    { echo "$source_archive: $path has the mode $mode, not $expected"; exit 1; }
done < <(tar -tvzf "${clones[0]}/$source_archive" | tar_modes)
echo "$source_archive: folders and git's executables 0755, other files 0644"
