# SPDX-License-Identifier: MIT
# Drives one consumption test; run as `cmake -D... -P consume.cmake`.
#
#   STEP=install   installs the build tree BINARY_DIR into STAGE and runs the
#                  installed program, whose output must be GOLDEN
#   STEP=consume   builds the consumer project beside this script, bringing in
#                  the library as FROM says (find_package from STAGE,
#                  find_package from the build tree BINARY_DIR as build_tree,
#                  add_subdirectory of SOURCE_DIR, or FetchContent of the
#                  source archive that BINARY_DIR's CPack configuration
#                  makes), in WORK_DIR, and runs it; its output must be the
#                  checked-in expected.out; and as a subproject (by
#                  add_subdirectory or FetchContent), the library is built,
#                  no program, and installing the consumer installs nothing
#                  of the library's
#   STEP=library-alone
#                  configures SOURCE_DIR in WORK_DIR without the program
#                  (TREE_BUILD_PROGRAM off), installs it, and requires the
#                  library and its package files alone in the prefix; the
#                  consumer is then built against that prefix
#   STEP=versions  find_package of the major versions MAJOR - 1 and MAJOR + 1
#                  against STAGE: the consumer's configuration must fail
#   STEP=pkg-config
#                  copies STAGE to a prefix of its own in WORK_DIR, as a moved
#                  install, and compiles the consumer's main.cpp there with
#                  the compiler alone, taking the flags from pkg-config; the
#                  program's output must be expected.out
#   STEP=switches  configures SOURCE_DIR in WORK_DIR with the tests on, then
#                  again in the same directory with BUILD_TESTING off: the
#                  second time no test may be built
#   STEP=readme    docs/library.md shows the consumer's source and output as
#                  they are, and the README the program's golden output
#
# GENERATOR, MAKE_PROGRAM, CXX, BUILD_TYPE, SHARED and SANITIZE_FLAGS carry
# the calling build's choices over to the consumer; LIBDIR is the install's
# library directory under its prefix; VERSION is the library's version and
# MAJOR its major version, from the calling build.
cmake_minimum_required(VERSION 3.25...3.31)

function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
endfunction()

# Runs `program` with no input and requires its standard output to be the
# contents of `expected_file`. Further arguments are VAR=value settings of the
# program's environment.
function(expect_output program expected_file)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env ${ARGN} "${program}"
    INPUT_FILE /dev/null
    OUTPUT_VARIABLE out
    RESULT_VARIABLE status)
  file(READ "${expected_file}" expected)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} exited with ${status}")
  endif()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${program} wrote:\n${out}\ninstead of:\n${expected}")
  endif()
  message(STATUS "${program}: the expected output")
endfunction()

set(here "${CMAKE_CURRENT_LIST_DIR}")

# The arguments that configure the consumer with the calling build's choices,
# the ones every way of consuming shares.
function(consumer_arguments out)
  set(args
      -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
      "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
      "-DBUILD_SHARED_LIBS=${SHARED}" "-DTREE_DEMO_VERSION=${MAJOR}"
      # A parent project must not need the library's own test and benchmark
      # libraries: were they looked for, configuring would fail here.
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE
      -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=TRUE)
  if(SANITIZE_FLAGS)
    list(APPEND args "-DCMAKE_CXX_FLAGS=${SANITIZE_FLAGS}"
         "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZE_FLAGS}")
  endif()
  set(${out} "${args}" PARENT_SCOPE)
endfunction()

# The files under `dir`, relative to it.
function(files_under dir out)
  file(GLOB_RECURSE files LIST_DIRECTORIES FALSE RELATIVE "${dir}" "${dir}/*")
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE "${STAGE}")
  run_checked("${CMAKE_COMMAND}" --install "${BINARY_DIR}" --prefix "${STAGE}")
  expect_output("${STAGE}/bin/tree-demo" "${GOLDEN}")

elseif(STEP STREQUAL "consume")
  set(build "${WORK_DIR}/build")
  file(REMOVE_RECURSE "${WORK_DIR}")
  set(args -DTREE_DEMO_FROM=${FROM})
  if(FROM STREQUAL "find_package")
    list(APPEND args "-DCMAKE_PREFIX_PATH=${STAGE}")
  elseif(FROM STREQUAL "build_tree")
    # The package that the build tree exports, never installed.
    set(args -DTREE_DEMO_FROM=find_package "-Dtree-demo_DIR=${BINARY_DIR}")
  elseif(FROM STREQUAL "add_subdirectory")
    list(APPEND args "-DTREE_DEMO_SOURCE_DIR=${SOURCE_DIR}")
  elseif(FROM STREQUAL "FetchContent")
    # The release archive of the sources, made as docs/install.md says.
    run_checked("${CMAKE_COMMAND}" -E make_directory "${WORK_DIR}")
    run_checked(cpack --config "${BINARY_DIR}/CPackSourceConfig.cmake" -B
                "${WORK_DIR}")
    set(archive "${WORK_DIR}/tree-demo-${VERSION}.tar.gz")
    if(NOT EXISTS "${archive}")
      message(FATAL_ERROR "cpack made no ${archive}")
    endif()
    list(APPEND args "-DTREE_DEMO_URL=${archive}")
  else()
    message(FATAL_ERROR "unknown FROM: ${FROM}")
  endif()
  consumer_arguments(choices)
  run_checked("${CMAKE_COMMAND}" -S "${here}" -B "${build}" ${choices}
              ${args})
  run_checked("${CMAKE_COMMAND}" --build "${build}")
  expect_output("${build}/music" "${here}/expected.out")
  if(FROM STREQUAL "add_subdirectory" OR FROM STREQUAL "FetchContent")
    # A subproject gives its parent the library and nothing else.
    file(GLOB_RECURSE programs LIST_DIRECTORIES FALSE "${build}/tree-demo"
         "${build}/tree-demo.exe")
    if(programs)
      message(FATAL_ERROR "as a subproject, the program was built: "
                          "${programs}")
    endif()
    set(prefix "${WORK_DIR}/prefix")
    run_checked("${CMAKE_COMMAND}" --install "${build}" --prefix "${prefix}")
    files_under("${prefix}" installed)
    if(installed)
      message(FATAL_ERROR "as a subproject, installing the parent installs "
                          "${installed}")
    endif()
    message(STATUS "as a subproject: the library alone, nothing installed")
  endif()

elseif(STEP STREQUAL "library-alone")
  set(build "${WORK_DIR}/build")
  set(prefix "${WORK_DIR}/prefix")
  file(REMOVE_RECURSE "${WORK_DIR}")
  consumer_arguments(choices)
  run_checked(
    "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build}" ${choices}
    -DBUILD_TESTING=OFF -DTREE_INSTALL=ON -DTREE_BUILD_PROGRAM=OFF)
  run_checked("${CMAKE_COMMAND}" --build "${build}")
  run_checked("${CMAKE_COMMAND}" --install "${build}" --prefix "${prefix}")
  files_under("${prefix}" installed)
  set(wanted include/tree/component.h include/tree/directory.h
             include/tree/file.h include/tree/tree_export.h
             cmake/tree-demo/tree-demo-config.cmake
             cmake/tree-demo/tree-demo-config-version.cmake
             pkgconfig/tree-demo.pc)
  foreach(file IN LISTS wanted)
    list(FILTER installed EXCLUDE REGEX "(^|/)${file}$")
  endforeach()
  list(FILTER installed EXCLUDE REGEX
       "/cmake/tree-demo/tree-demo-targets(-[a-z]+)?\\.cmake$")
  # The library, its links and the documentation may be there too; nothing
  # else: no program, no manual page.
  list(FILTER installed EXCLUDE REGEX "/libtree-demo\\.(a|so[.0-9]*)$")
  list(FILTER installed EXCLUDE REGEX "^share/doc/tree-demo/")
  if(installed)
    message(FATAL_ERROR "without the program, the install holds "
                        "${installed}")
  endif()
  run_checked(
    "${CMAKE_COMMAND}" -S "${here}" -B "${WORK_DIR}/consumer" ${choices}
    -DTREE_DEMO_FROM=find_package "-DCMAKE_PREFIX_PATH=${prefix}")
  run_checked("${CMAKE_COMMAND}" --build "${WORK_DIR}/consumer")
  expect_output("${WORK_DIR}/consumer/music" "${here}/expected.out")

elseif(STEP STREQUAL "versions")
  file(REMOVE_RECURSE "${WORK_DIR}")
  math(EXPR older "${MAJOR} - 1")
  math(EXPR newer "${MAJOR} + 1")
  consumer_arguments(choices)
  foreach(wanted ${older} ${newer})
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -S "${here}" -B "${WORK_DIR}/${wanted}"
              ${choices} -DTREE_DEMO_FROM=find_package
              "-DCMAKE_PREFIX_PATH=${STAGE}" "-DTREE_DEMO_VERSION=${wanted}"
      OUTPUT_VARIABLE out
      ERROR_VARIABLE out
      RESULT_VARIABLE status)
    if(status EQUAL 0)
      message(FATAL_ERROR "find_package(tree-demo ${wanted}) accepted "
                          "version ${VERSION}")
    endif()
    string(FIND "${out}" "tree-demo-config.cmake, version: ${VERSION}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "find_package(tree-demo ${wanted}) failed for "
                          "another reason:\n${out}")
    endif()
    message(STATUS "find_package(tree-demo ${wanted}): refused")
  endforeach()

elseif(STEP STREQUAL "pkg-config")
  set(prefix "${WORK_DIR}/moved-prefix")
  file(REMOVE_RECURSE "${WORK_DIR}")
  file(MAKE_DIRECTORY "${WORK_DIR}")
  file(COPY "${STAGE}/" DESTINATION "${prefix}")
  find_program(pkg_config pkg-config)
  if(NOT pkg_config)
    message(FATAL_ERROR "pkg-config is not installed")
  endif()
  # A static library's users get its static define from pkg-config too.
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env
            "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig" "${pkg_config}"
            --cflags tree-demo
    OUTPUT_VARIABLE cflags
    RESULT_VARIABLE status)
  string(FIND "${cflags}" "-DTREE_STATIC_DEFINE" at)
  if(NOT status EQUAL 0 OR (SHARED AND NOT at EQUAL -1)
     OR (NOT SHARED AND at EQUAL -1))
    message(FATAL_ERROR "pkg-config --cflags: \"${cflags}\" (${status}), "
                        "the static define wrong for SHARED=${SHARED}")
  endif()
  # What a make, Meson or autotools build does: the compiler alone, with the
  # flags that pkg-config gives, and the objects before the libraries.
  run_checked(
    "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig"
    sh -c "\"$0\" -std=c++20 ${SANITIZE_FLAGS} \"$1\" \"$2\" -o \"$3\" \
$(pkg-config --cflags --libs tree-demo)"
    "${CXX}" "${here}/main.cpp" "${here}/include_path.cpp" "${WORK_DIR}/music")
  expect_output("${WORK_DIR}/music" "${here}/expected.out"
                "LD_LIBRARY_PATH=${prefix}/${LIBDIR}")

elseif(STEP STREQUAL "switches")
  set(build "${WORK_DIR}/build")
  file(REMOVE_RECURSE "${WORK_DIR}")
  foreach(testing ON OFF)
    run_checked(
      "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build}" -G "${GENERATOR}"
      "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${CXX}"
      -DBUILD_TESTING=${testing})
    execute_process(
      COMMAND "${CMAKE_COMMAND}" --build "${build}" --target help
      OUTPUT_VARIABLE targets
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot list the targets of ${build}")
    endif()
    string(FIND "${targets}" "tree_tests" at)
    if(testing AND at EQUAL -1)
      message(FATAL_ERROR "BUILD_TESTING=ON builds no tests")
    elseif(NOT testing AND NOT at EQUAL -1)
      message(FATAL_ERROR "reconfigured with BUILD_TESTING=OFF, the tests "
                          "are still built")
    endif()
    message(STATUS "BUILD_TESTING=${testing}: as it says")
  endforeach()

elseif(STEP STREQUAL "readme")
  file(READ "${SOURCE_DIR}/docs/library.md" readme)
  file(READ "${here}/main.cpp" source)
  string(FIND "${readme}" "```cpp\n${source}```\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "docs/library.md does not show "
                        "tests/consumer/main.cpp as it is, in a cpp block of "
                        "its own")
  endif()
  # What the pages show a program printing is what the tests hold it to.
  foreach(shown IN ITEMS "README.md=tests/golden/tree-demo.out"
                         "docs/library.md=tests/consumer/expected.out")
    string(REPLACE "=" ";" shown "${shown}")
    list(GET shown 0 page)
    list(GET shown 1 output)
    file(READ "${SOURCE_DIR}/${page}" text)
    file(READ "${SOURCE_DIR}/${output}" expected)
    string(FIND "${text}" "```text\n${expected}```\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${page} does not show ${output} as it is, in a "
                          "text block of its own")
    endif()
  endforeach()

else()
  message(FATAL_ERROR "unknown STEP: ${STEP}")
endif()
