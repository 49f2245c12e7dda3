# SPDX-License-Identifier: MIT
# Run by cpack -G DEB once every component is staged (CPACK_PRE_BUILD_SCRIPTS):
# gives each package what Debian requires of it beyond its files.
#
#   usr/share/doc/<package>/copyright      LICENSE, in Debian's
#                                          machine-readable format
#   usr/share/doc/<package>/changelog.gz   packaging/changelog
#   usr/share/lintian/overrides/<package>  packaging/<package>.lintian-overrides,
#                                          where there is one
#
# compresses the manual pages, and strips the binaries as Debian's own tools
# do. Everything is compressed with gzip -9n, which records no name and no
# time, so the packages stay reproducible. What is written here gets mode
# 0644, and every folder of a package 0755 (cpack makes the top ones itself),
# whatever the umask.

set(_packaging "${CPACK_TREE_SOURCE_DIR}/packaging")

function(tree_file_mode)
  file(CHMOD ${ARGN} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

function(tree_gzip from to)
  execute_process(COMMAND gzip -9n -c "${from}" OUTPUT_FILE "${to}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${from}: ${status}")
  endif()
  tree_file_mode("${to}")
endfunction()

# What dh_strip removes beyond the debug information, which CPack's own
# stripping (CPACK_STRIP_FILES) has taken already: the .comment section of
# the compiler's version and the .note section, from the program and the
# shared library; from a static library the debug information as well, with
# the archive's members written without times or owners.
function(tree_strip file)
  file(READ "${file}" magic LIMIT 8 HEX)
  if(magic MATCHES "^7f454c46")
    set(options --remove-section=.comment --remove-section=.note)
    if(file MATCHES "\\.so(\\.[0-9]+)*$")
      list(APPEND options --strip-unneeded)
    endif()
  elseif(magic STREQUAL "213c617263683e0a") # !<arch>
    set(options --strip-debug --remove-section=.comment --remove-section=.note
                --enable-deterministic-archives)
  else()
    return()
  endif()
  execute_process(COMMAND "${CPACK_TREE_STRIP}" ${options} "${file}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CPACK_TREE_STRIP} ${options} ${file}: ${status}")
  endif()
endfunction()

# The copyright file: the notice and the licence's text from LICENSE, under
# the name Debian gives the MIT licence. A blank line of the text is a lone
# "." in the field.
file(STRINGS "${CPACK_TREE_SOURCE_DIR}/LICENSE" _notice REGEX "^Copyright ")
string(REGEX REPLACE "^Copyright (\\([cC]\\) )?" "" _notice "${_notice}")
file(READ "${CPACK_TREE_SOURCE_DIR}/LICENSE" _license)
string(FIND "${_license}" "Permission is hereby granted" _at)
if(_at EQUAL -1 OR _notice STREQUAL "")
  message(FATAL_ERROR "LICENSE is not the MIT licence with its notice")
endif()
string(SUBSTRING "${_license}" ${_at} -1 _license)
string(STRIP "${_license}" _license)
string(REGEX REPLACE "\n\n" "\n.\n" _license "${_license}")
string(REGEX REPLACE "\n" "\n " _license " ${_license}")
set(_copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}

Files: *
Copyright: ${_notice}
License: Expat
${_license}
")

foreach(_component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER "${_component}" _upper)
  set(_package "${CPACK_DEBIAN_${_upper}_PACKAGE_NAME}")
  set(_root
      "${CPACK_TEMPORARY_DIRECTORY}/${_component}${CPACK_PACKAGING_INSTALL_PREFIX}")
  if(NOT _package OR NOT IS_DIRECTORY "${_root}")
    message(FATAL_ERROR "component ${_component}: no package name, or "
                        "nothing staged in ${_root}")
  endif()
  set(_doc "${_root}/share/doc/${_package}")
  file(MAKE_DIRECTORY "${_doc}")
  file(WRITE "${_doc}/copyright" "${_copyright}")
  tree_file_mode("${_doc}/copyright")
  tree_gzip("${_packaging}/changelog" "${_doc}/changelog.gz")
  if(EXISTS "${_packaging}/${_package}.lintian-overrides")
    file(MAKE_DIRECTORY "${_root}/share/lintian/overrides")
    file(COPY_FILE "${_packaging}/${_package}.lintian-overrides"
         "${_root}/share/lintian/overrides/${_package}")
    tree_file_mode("${_root}/share/lintian/overrides/${_package}")
  endif()
  file(GLOB_RECURSE _pages "${_root}/share/man/*.[0-9]")
  foreach(_page IN LISTS _pages)
    tree_gzip("${_page}" "${_page}.gz")
    file(REMOVE "${_page}")
  endforeach()
  set(_staged "${CPACK_TEMPORARY_DIRECTORY}/${_component}")
  file(GLOB _binaries LIST_DIRECTORIES FALSE
       "${_staged}${CPACK_TREE_FULL_BINDIR}/*"
       "${_staged}${CPACK_TREE_FULL_LIBDIR}/*")
  foreach(_binary IN LISTS _binaries)
    if(NOT IS_SYMLINK "${_binary}")
      tree_strip("${_binary}")
      # Debian's shared libraries are not executable; CMake installs them so
      # only when it is run on Debian itself.
      if(_binary MATCHES "\\.so(\\.[0-9]+)*$")
        tree_file_mode("${_binary}")
      endif()
    endif()
  endforeach()
  file(GLOB_RECURSE _folders LIST_DIRECTORIES TRUE "${_staged}/*")
  foreach(_folder IN LISTS _folders)
    if(IS_DIRECTORY "${_folder}" AND NOT IS_SYMLINK "${_folder}")
      file(CHMOD "${_folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
endforeach()
