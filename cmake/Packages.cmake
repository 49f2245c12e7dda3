# SPDX-License-Identifier: MIT
# The binary and source packages that cpack makes of the install rules of
# cmake/Install.cmake, which includes this file once its rules are set:
# what CPack is given at configure time. What differs by generator is set
# when cpack runs (cmake/CPackProject.cmake), and what each Debian package
# carries besides its files is added then (cmake/DebianFiles.cmake).

# `cpack` in a build directory: a .tar.gz of the install tree on Linux and
# other POSIX systems, a .zip for Windows; `cpack -G DEB` the Debian packages.
# Wherever cpack is run from, the packages and its working folder go into
# packages/ in the build directory, never into the current directory.
set(CPACK_PACKAGE_NAME "tree-demo")
set(CPACK_PACKAGE_VENDOR "tree-demo")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
if(WIN32)
  set(CPACK_GENERATOR "ZIP")
else()
  set(CPACK_GENERATOR "TGZ")
endif()
# The values below are written into CPack's configuration as they stand, so
# each regular expression is escaped once, here.
set(CPACK_VERBATIM_VARIABLES TRUE)
# What differs by generator, the Debian packages' settings above all, is set
# when cpack runs, from this file.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/CPackProject.cmake")

# The Debian packages: one for each component, named as Debian names them.
# The runtime package carries the soname's major version in its name.
set(CPACK_COMPONENTS_ALL ${_tree_components})
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME "tree-demo")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "libtree-demo${PROJECT_VERSION_MAJOR}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "libtree-demo-dev")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION "libdevel")
# The library and its development files are installed for each architecture
# side by side (Multi-Arch: same): every file of theirs that differs between
# architectures is in the multiarch library folder. This CPack has no setting
# for the field, so it follows the Section field's value on a line of its
# own; dpkg takes the fields in any order.
foreach(_tree_component RUNTIME DEVELOPMENT)
  string(APPEND CPACK_DEBIAN_${_tree_component}_PACKAGE_SECTION
         "\nMulti-Arch: same")
endforeach()
unset(_tree_component)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "list a sample tree of directories and files, then wait for a key
The program tree-demo builds a fixed sample tree of directories and files in
memory, writes its indented listing with every file's size and the total to
standard output, and waits for a key press.")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "part-whole tree of directories and files - shared library
The tree library models a part-whole tree: files with a size and directories
that own their children in order. A tree lists itself as indented lines with
every file's size and sums the sizes of each directory.
.
This package holds the shared library.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "part-whole tree of directories and files - development files
The tree library models a part-whole tree: files with a size and directories
that own their children in order. A tree lists itself as indented lines with
every file's size and sums the sizes of each directory.
.
This package holds the headers, the library to link with, and the CMake
and pkg-config files that find them.")
# A placeholder: whoever makes packages to hand out gives their own name and
# address, -DCPACK_DEBIAN_PACKAGE_MAINTAINER="Name <address>".
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "the tree-demo authors <tree-demo@example.org>"
    CACHE STRING "The Maintainer field of the Debian packages")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps cannot tell that the program's libtree-demo.so.1 comes from a
# package of this same build, so that dependency is declared here, with the
# exact version: the program and the headers belong to this build of it.
if(_tree_type STREQUAL "SHARED_LIBRARY")
  set(_tree_runtime_depends
      "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "${_tree_runtime_depends}")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${_tree_runtime_depends}")
  unset(_tree_runtime_depends)
  # The library package tells dpkg-shlibdeps what a program linked with it
  # depends on (its shlibs file), and has the loader's cache updated through
  # the ldconfig trigger.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  file(WRITE "${PROJECT_BINARY_DIR}/debian/triggers"
       "activate-noawait ldconfig\n")
  # Its symbols file names each exported symbol with the version that
  # brought it, so that what is built on the library depends on the oldest
  # version that has the symbols it uses. The template in packaging/ gives
  # the symbols of this release the project's version; a release that adds
  # symbols writes out the version of those already there. The deb check
  # holds the library to it with dpkg-gensymbols -c4, so a changed export
  # fails until the template is changed with it.
  configure_file(
    "${PROJECT_SOURCE_DIR}/packaging/${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME}.symbols.in"
    "${PROJECT_BINARY_DIR}/debian/symbols" @ONLY)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
      "${PROJECT_BINARY_DIR}/debian/triggers"
      "${PROJECT_BINARY_DIR}/debian/symbols")
endif()
# What every Debian package carries besides its files, the copyright made
# from LICENSE, the changelog and the lintian overrides, belongs to these
# packages alone, not to the install rules: cpack adds them
# (cmake/CPackProject.cmake, cmake/DebianFiles.cmake), with these settings.
set(CPACK_TREE_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_TREE_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_TREE_FULL_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}")
set(CPACK_TREE_FULL_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
set(CPACK_TREE_STRIP "${CMAKE_STRIP}")

# `cpack --config CPackSourceConfig.cmake`: tree-demo-<version>.tar.gz, the
# sources as a release archive holds them, without the repository's own
# files and anything built, this build directory included wherever it is.
set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}")
string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\1" _tree_source_re
                     "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\1" _tree_binary_re
                     "${PROJECT_BINARY_DIR}")
set(CPACK_SOURCE_IGNORE_FILES
    "^${_tree_source_re}/\\.git(/|$)" "^${_tree_source_re}/build/"
    "^${_tree_source_re}/\\.cache/"
    "^${_tree_source_re}/compile_commands\\.json$" "^${_tree_binary_re}/")
unset(_tree_source_re)
unset(_tree_binary_re)
# A parent project that takes this one's install rules packs itself: the CPack
# configuration of its build directory is its own.
if(PROJECT_IS_TOP_LEVEL)
  include(CPack)
endif()
