# SPDX-License-Identifier: MIT
# Install rules, the CMake package and the binary packages.
#
# Every file belongs to one of three install components, the way a
# distribution splits a library and its program into packages (the table of
# files and components is in docs/install.md):
#   program      the program, its manual page and the documentation
#   runtime      the shared library (libtree-demo.so.1, or the DLL); nothing
#                in a static build
#   development  the headers, the static library or the shared library's
#                link, the CMake package and the .pc file
# `cmake --install BUILD --component NAME` installs one alone. Without the
# program (TREE_BUILD_PROGRAM off), the documentation goes with the
# development files.
#
# The build tree exports the same target, so a project can also find the
# package in a build directory that was never installed.

include(CMakePackageConfigHelpers)

set(TREE_CONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/tree-demo"
    CACHE STRING "Where the CMake package files go, under the install prefix")
mark_as_advanced(TREE_CONFIG_DIR)

get_target_property(_tree_type tree_demo_tree TYPE)
install(
  TARGETS tree_demo_tree
  EXPORT tree-demo-targets
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT runtime
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT runtime
          NAMELINK_COMPONENT development
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development
  FILE_SET HEADERS DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
                   COMPONENT development)
set(_tree_components development)
if(_tree_type STREQUAL "SHARED_LIBRARY")
  list(PREPEND _tree_components runtime)
endif()
if(TREE_BUILD_PROGRAM)
  install(TARGETS tree-demo RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
                                    COMPONENT program)
  install(FILES "${PROJECT_BINARY_DIR}/app/tree-demo.1"
          DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT program)
  # A program linked with the DLL links the C++ runtime's DLLs too
  # (app/CMakeLists.txt); they go beside it, where Windows looks first.
  if(MINGW AND _tree_type STREQUAL "SHARED_LIBRARY")
    foreach(_tree_dll IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll
                               libwinpthread-1.dll)
      execute_process(
        COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${_tree_dll}
        OUTPUT_VARIABLE _tree_dll_path
        OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT IS_ABSOLUTE "${_tree_dll_path}" OR NOT EXISTS "${_tree_dll_path}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${_tree_dll}")
      endif()
      install(FILES "${_tree_dll_path}" DESTINATION "${CMAKE_INSTALL_BINDIR}"
              COMPONENT program)
    endforeach()
    unset(_tree_dll)
    unset(_tree_dll_path)
  endif()
  list(PREPEND _tree_components program)
  set(_tree_doc_component program)
else()
  set(_tree_doc_component development)
endif()

# The documentation keeps its layout under share/doc/tree-demo, so that the
# README's links to docs/ and CONTRIBUTING.md still lead somewhere.
file(GLOB _tree_docs LIST_DIRECTORIES FALSE CONFIGURE_DEPENDS
     "${PROJECT_SOURCE_DIR}/docs/*.md")
foreach(_tree_doc IN ITEMS README.md CONTRIBUTING.md LICENSE)
  if(EXISTS "${PROJECT_SOURCE_DIR}/${_tree_doc}")
    install(FILES "${PROJECT_SOURCE_DIR}/${_tree_doc}"
            DESTINATION "${CMAKE_INSTALL_DOCDIR}"
            COMPONENT ${_tree_doc_component})
  endif()
endforeach()
if(_tree_docs)
  install(FILES ${_tree_docs} DESTINATION "${CMAKE_INSTALL_DOCDIR}/docs"
          COMPONENT ${_tree_doc_component})
endif()
unset(_tree_docs)
unset(_tree_doc)

install(
  EXPORT tree-demo-targets
  NAMESPACE tree::
  FILE tree-demo-targets.cmake
  DESTINATION "${TREE_CONFIG_DIR}"
  COMPONENT development)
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
        DESTINATION "${TREE_CONFIG_DIR}" COMPONENT development)

# pkg-config finds the library through tree-demo.pc. Its paths start from
# ${pcfiledir}, the folder the file is found in, so they hold whatever prefix
# is given at install time and after the prefix has been moved. Directories
# configured as absolute paths are taken as they are, and so is the system's
# own prefix, /usr, which is never moved: pkg-config leaves out the flags for
# its system directories, -I/usr/include and the like, but only spelt that
# way, never as a path through ${pcfiledir}.
set(_tree_pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}"
   OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}"
   OR CMAKE_INSTALL_FULL_INCLUDEDIR STREQUAL "/usr/include")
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
# A static library's users get its static define from here as from the CMake
# target.
if(_tree_type STREQUAL "STATIC_LIBRARY")
  set(TREE_PC_CFLAGS " -DTREE_STATIC_DEFINE")
else()
  set(TREE_PC_CFLAGS "")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/tree-demo.pc.in"
               "${PROJECT_BINARY_DIR}/tree-demo.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/tree-demo.pc"
        DESTINATION "${_tree_pc_dir}" COMPONENT development)
unset(_tree_pc_dir)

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
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "the tree-demo authors <tree-demo@example.org>")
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
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
      "${PROJECT_BINARY_DIR}/debian/triggers")
endif()
# What every Debian package carries besides its files, the copyright made
# from LICENSE, the changelog and the lintian overrides, belongs to these
# packages alone, not to the install rules: cpack adds them
# (cmake/CPackProject.cmake, cmake/DebianFiles.cmake), with these settings.
set(CPACK_TREE_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_TREE_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_TREE_FULL_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")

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
unset(_tree_components)
unset(_tree_doc_component)
unset(_tree_type)
# A parent project that takes this one's install rules packs itself: the CPack
# configuration of its build directory is its own.
if(PROJECT_IS_TOP_LEVEL)
  include(CPack)
endif()
