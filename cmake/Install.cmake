# Install rules, the CMake package and the binary packages.
#
# Installed, the project gives:
#   bin/tree-demo                               the program
#   lib/libtree.a (or libtree.so.1 and links)   the library
#   include/tree/{component,file,directory}.h   its headers
#   lib/cmake/tree-demo/                        the package: find_package(tree-demo 1 CONFIG)
#                                               gives the imported target tree::tree
#   share/doc/tree-demo/README.md
#
# The build tree exports the same target, so a project can also find the
# package in a build directory that was never installed.

include(CMakePackageConfigHelpers)

set(TREE_CONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/tree-demo"
    CACHE STRING "Where the CMake package files go, under the install prefix")
mark_as_advanced(TREE_CONFIG_DIR)

install(
  TARGETS tree
  EXPORT tree-demo-targets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
  FILE_SET HEADERS DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(TARGETS tree-demo RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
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
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
