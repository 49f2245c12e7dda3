# SPDX-License-Identifier: MIT
# Builds the Meson project beside this script (meson.build) against the
# installed copy in STAGE and runs it; run as `cmake -D... -P meson.cmake`.
#
#   METHOD       how Meson's dependency() finds the library: pkg-config, or
#                cmake, which reads the CMake package's files its own way
#   MESON        the meson program
#   STAGE        the staged install; PREFIX the prefix it was configured
#                with, LIBDIR its library directory under it
#   WORK_DIR     the consumer's build directory goes here
#   CXX          the calling build's compiler, and SANITIZE_FLAGS the flags
#                that its consumers need to compile and link with
#   VERSION      the library's version, which tree/version.h must give
#
# The program's output must be expected.out. A shared library is found
# through LD_LIBRARY_PATH, as a program built this way is run from a prefix
# that the loader does not search.
cmake_minimum_required(VERSION 3.25...3.31)

foreach(name METHOD MESON STAGE PREFIX LIBDIR WORK_DIR CXX VERSION)
  if(NOT DEFINED ${name} OR "${${name}}" STREQUAL "")
    message(FATAL_ERROR "meson.cmake needs -D${name}=...")
  endif()
endforeach()

set(here "${CMAKE_CURRENT_LIST_DIR}")
set(build "${WORK_DIR}/build")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# pkg-config finds a copy of STAGE alone (staged_pkg_config.cmake).
include("${here}/staged_pkg_config.cmake")
staged_pkg_config("${STAGE}" "${LIBDIR}" "${PREFIX}" "${WORK_DIR}/copy" pc_env
                  copy)

execute_process(
  COMMAND
    "${CMAKE_COMMAND}" -E env --unset=CMAKE_PREFIX_PATH "CXX=${CXX}"
    ${pc_env} "${MESON}" setup "${build}" "${here}" "-Dmethod=${METHOD}"
    "-Dexpect_version=${VERSION}" "-Dcmake_prefix_path=${STAGE}"
    # Meson splits these as a shell would.
    "-Dcpp_args=${SANITIZE_FLAGS}" "-Dcpp_link_args=${SANITIZE_FLAGS}"
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "meson setup (${METHOD}) failed (${status}):\n${out}")
endif()
execute_process(
  COMMAND "${MESON}" compile -C "${build}"
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "meson compile (${METHOD}) failed (${status}):\n${out}")
endif()

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${copy}/${LIBDIR}"
          "${build}/music"
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE out
  RESULT_VARIABLE status)
file(READ "${here}/expected.out" expected)
if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "the Meson consumer (${METHOD}) exited with ${status} "
                      "and wrote:\n${out}\ninstead of:\n${expected}")
endif()
message(STATUS "the Meson consumer (${METHOD}): the expected output")
