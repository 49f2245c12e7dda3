# SPDX-License-Identifier: MIT
# Included by CMakeLists.txt at configure time: the install rules and the
# CMake package, which run at install time; the binary packages of what they
# install are made in cmake/Packages.cmake.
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

# Every installed file gets its mode from its install rule, never from the
# umask of whoever installs (or runs cpack); the directories a component
# installs into are created before its files, with mode 0755, by this rule
# (cmake/InstallDirectories.cmake).
function(_tree_install_directories component)
  string(JOIN "\" \"" _dirs ${ARGN})
  install(
    CODE "include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/InstallDirectories.cmake\")
tree_install_directories(\"${_dirs}\")"
    COMPONENT ${component})
endfunction()

set(TREE_CONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/tree-demo"
    CACHE STRING "Where the CMake package files go, under the install prefix")
mark_as_advanced(TREE_CONFIG_DIR)

get_target_property(_tree_type tree_demo_tree TYPE)
if(WIN32)
  _tree_install_directories(runtime "${CMAKE_INSTALL_BINDIR}")
else()
  _tree_install_directories(runtime "${CMAKE_INSTALL_LIBDIR}")
endif()
_tree_install_directories(
  development "${CMAKE_INSTALL_INCLUDEDIR}/tree" "${CMAKE_INSTALL_LIBDIR}"
  "${TREE_CONFIG_DIR}" "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
install(
  TARGETS tree_demo_tree
  EXPORT tree-demo-targets
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT runtime
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT runtime
          NAMELINK_COMPONENT development
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development
  FILE_SET HEADERS DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
                   COMPONENT development
  # The same folder once more, as the installed target's include directory:
  # a reader of the package files that knows no file sets, such as Meson's
  # cmake method, sees the headers through this alone.
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
set(_tree_components development)
if(_tree_type STREQUAL "SHARED_LIBRARY")
  list(PREPEND _tree_components runtime)
endif()
if(TREE_BUILD_PROGRAM)
  _tree_install_directories(program "${CMAKE_INSTALL_BINDIR}"
                            "${CMAKE_INSTALL_MANDIR}/man1")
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
_tree_install_directories(${_tree_doc_component} "${CMAKE_INSTALL_DOCDIR}"
                          "${CMAKE_INSTALL_DOCDIR}/docs")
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

# The packages of these components: cmake/Packages.cmake.
include(Packages)
unset(_tree_components)
unset(_tree_doc_component)
unset(_tree_type)
