# SPDX-License-Identifier: MIT
# Install rules, the CMake package and the binary packages.
#
# Installed, the project gives:
#   bin/tree-demo                     the program
#   lib/libtree-demo.a                the library (libtree-demo.so.1 and its
#                                     links in a shared build)
#   include/tree/{component,file,directory}.h
#                                     its headers
#   lib/cmake/tree-demo/              the CMake package: find_package(tree-demo
#                                     1 CONFIG) gives the imported target
#                                     tree::tree
#   lib/pkgconfig/tree-demo.pc        the same for pkg-config
#   share/man/man1/tree-demo.1        the manual page
#   share/doc/tree-demo/README.md
#
# The build tree exports the same target, so a project can also find the
# package in a build directory that was never installed.

include(CMakePackageConfigHelpers)

set(TREE_CONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/tree-demo"
    CACHE STRING "Where the CMake package files go, under the install prefix")
mark_as_advanced(TREE_CONFIG_DIR)

install(
  TARGETS tree_demo_tree
  EXPORT tree-demo-targets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
  FILE_SET HEADERS DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(TARGETS tree-demo RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_BINARY_DIR}/app/tree-demo.1"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${PROJECT_SOURCE_DIR}/README.md"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

install(
  EXPORT tree-demo-targets
  NAMESPACE tree::
  FILE tree-demo-targets.cmake
  DESTINATION "${TREE_CONFIG_DIR}")
export(
  EXPORT tree-demo-targets
  NAMESPACE tree::
  FILE "${PROJECT_BINARY_DIR}/tree-demo-targets.cmake")

configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/tree-demo-config.cmake.in"
  "${PROJECT_BINARY_DIR}/tree-demo-config.cmake"
  INSTALL_DESTINATION "${TREE_CONFIG_DIR}")
# A 1.x consumer takes any later 1.y, never 2.0: the major version is the
# promise of a compatible interface.
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/tree-demo-config-version.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/tree-demo-config.cmake"
              "${PROJECT_BINARY_DIR}/tree-demo-config-version.cmake"
        DESTINATION "${TREE_CONFIG_DIR}")

# pkg-config finds the library through tree-demo.pc. Its paths start from
# ${pcfiledir}, the folder the file is found in, so they hold whatever prefix
# is given at install time and after the prefix has been moved. Directories
# configured as absolute paths are taken as they are.
set(_tree_pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}"
   OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(TREE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(TREE_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
  set(TREE_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
else()
  file(RELATIVE_PATH _tree_pc_to_prefix "/prefix/${_tree_pc_dir}" "/prefix")
  string(REGEX REPLACE "/$" "" _tree_pc_to_prefix "${_tree_pc_to_prefix}")
  set(TREE_PC_PREFIX "\${pcfiledir}/${_tree_pc_to_prefix}")
  set(TREE_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  set(TREE_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  unset(_tree_pc_to_prefix)
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/tree-demo.pc.in"
               "${PROJECT_BINARY_DIR}/tree-demo.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/tree-demo.pc"
        DESTINATION "${_tree_pc_dir}")
unset(_tree_pc_dir)

# `cpack` in a build directory: a .tar.gz of the install tree on Linux and
# other POSIX systems, a .zip for Windows.
set(CPACK_PACKAGE_NAME "tree-demo")
set(CPACK_PACKAGE_VENDOR "tree-demo")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
if(WIN32)
  set(CPACK_GENERATOR "ZIP")
else()
  set(CPACK_GENERATOR "TGZ")
endif()
# The values below are written into CPack's configuration as they stand, so
# each regular expression is escaped once, here.
set(CPACK_VERBATIM_VARIABLES TRUE)

# `cpack --config CPackSourceConfig.cmake`: tree-demo-1.0.0.tar.gz, the
# sources as a release archive holds them, without the repository's own
# files and anything built.
set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}")
string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\1" _tree_source_re
                     "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES
    "^${_tree_source_re}/\\.git(/|$)" "^${_tree_source_re}/build/"
    "^${_tree_source_re}/\\.cache/"
    "^${_tree_source_re}/compile_commands\\.json$")
unset(_tree_source_re)
include(CPack)
