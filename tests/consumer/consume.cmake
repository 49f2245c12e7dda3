# SPDX-License-Identifier: MIT
# Drives one consumption test; run as `cmake -D... -P consume.cmake`.
#
#   STEP=install   installs the build tree BINARY_DIR into STAGE and runs the
#                  installed program, whose output must be GOLDEN, with the
#                  library it loads the staged one
#   STEP=consume   builds the consumer project beside this script, bringing in
#                  the library as FROM says (find_package from STAGE,
#                  find_package from the build tree BINARY_DIR as build_tree,
#                  add_subdirectory of SOURCE_DIR, or FetchContent of the
#                  source archive that BINARY_DIR's CPack configuration
#                  makes), in WORK_DIR, and runs it; its output must be the
#                  checked-in expected.out; and as a subproject (by
#                  add_subdirectory or FetchContent), the library is built,
#                  no program, and installing the consumer installs nothing
#                  of the library's; the consumer registers its own test
#                  alone; the library's sources are compiled as C++20, the
#                  consumer's as STANDARD
#   STEP=library-alone
#                  configures SOURCE_DIR in WORK_DIR without the program
#                  (TREE_BUILD_PROGRAM off), installs it, and requires the
#                  library and its package files alone in the prefix; the
#                  consumer is then built against that prefix
#   STEP=versions  find_package of the major versions MAJOR - 1 and MAJOR + 1,
#                  and of a component that the package does not have,
#                  against STAGE: the consumer's configuration must fail
#   STEP=pkg-config
#                  copies STAGE to a prefix of its own in WORK_DIR, as a moved
#                  install (or, where the .pc file names the configured
#                  PREFIX itself, as /usr's does, to PREFIX under a sysroot of
#                  its own), and compiles the consumer's sources there with
#                  the compiler alone, taking the flags from pkg-config, which
#                  must name no C++ standard and lead into that copy; the
#                  program's output must be expected.out; and pkg-config
#                  must give VERSION to a consumer that asks for it or less
#   STEP=switches  configures SOURCE_DIR in WORK_DIR with the tests on, then
#                  again in the same directory with BUILD_TESTING off: the
#                  second time no test may be built; and with the tests on
#                  but the program off, configuring must stop
#   STEP=parent-install
#                  builds the consumer with the library added as a
#                  subdirectory and its install rules on (TREE_INSTALL): the
#                  parent, which packs nothing itself, gets no CPack
#                  configuration, and installing it installs the library's
#                  development files
#   STEP=components
#                  installs each component of the build tree BINARY_DIR alone
#                  into a prefix of its own in WORK_DIR: each holds what the
#                  table of docs/install.md gives it and nothing else, and
#                  together they hold what the whole install in STAGE holds
#   STEP=dialect   every source in BINARY_DIR's compile_commands.json, the
#                  library's and the program's among them, is compiled as
#                  standard C++20 (-std=c++20), no compiler's dialect of it
#   STEP=project-flags
#                  every source in BINARY_DIR's compile_commands.json, the
#                  wait's library and the tests' helpers as much as the
#                  library and the program, is compiled with each of the
#                  project's warning and sanitizer flags, listed in
#                  FLAGS_FILE
#   STEP=usr-prefix
#                  configures SOURCE_DIR in WORK_DIR for the prefix /usr:
#                  pkg-config gives no include flag for its .pc file
#   STEP=release-rules
#                  configures copies of SOURCE_DIR's build files in WORK_DIR,
#                  each with another version, release date or changelog
#                  entry: a version that tree/version.h cannot pack (1.08.0),
#                  or a date that the changelog does not repeat, stops the
#                  configure, and a release made as CONTRIBUTING.md says
#                  does not
#   STEP=readme    docs/library.md shows the consumer's source and output as
#                  they are, and the README the program's golden output
#
# GENERATOR, MAKE_PROGRAM, CXX, BUILD_TYPE, SHARED and SANITIZE_FLAGS carry
# the calling build's choices over to the consumer; PREFIX is the install
# prefix it was configured with, LIBDIR the install's library directory under
# it, and HAS_RUN_PATH whether the installed program has a run path (none
# under /usr); VERSION is the library's version and MAJOR its major
# version, from the calling build. STANDARD, where given, is the C++ standard
# the consumer is built as (17: -std=c++17), which the library must leave as
# it is; without it, a CMake consumer takes the compiler's own and a
# pkg-config one C++20.
#
# What is tested is this build and nothing of the machine's, which may have
# another copy of the library installed in /usr, or none: the staged copy
# comes first wherever the tools look (CMAKE_PREFIX_PATH, the compiler's -I
# and -L, pkg-config's own search path, which replaces the system's), and the
# tests require the consumer to have found its package files, and a program
# to have loaded the shared library, in the staged copy.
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

# Where a shared build's program is run: the loader's answer for
# libtree-demo.so must be the copy in `dir`, not one that the system has.
# Further arguments are VAR=value settings of the program's environment, as
# for expect_output. Only glibc's loader tells (LD_TRACE_LOADED_OBJECTS), and
# a static build has nothing to load.
function(expect_library_from program dir)
  if(NOT SHARED OR NOT CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
    return()
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env ${ARGN} LD_TRACE_LOADED_OBJECTS=1
            "${program}"
    INPUT_FILE /dev/null
    OUTPUT_VARIABLE loaded
    RESULT_VARIABLE status)
  string(REGEX MATCH "libtree-demo[^ ]* => ([^ ]+)" line "${loaded}")
  # A run path relative to the program gives a path through its folder.
  get_filename_component(found "${CMAKE_MATCH_1}" DIRECTORY)
  if(NOT found STREQUAL "")
    file(REAL_PATH "${found}" found)
  endif()
  file(REAL_PATH "${dir}" dir)
  if(NOT status EQUAL 0 OR line STREQUAL "" OR NOT found STREQUAL dir)
    message(FATAL_ERROR "${program} loads its library from \"${found}\", "
                        "not from ${dir}:\n${loaded}")
  endif()
  message(STATUS "${program}: the library in ${dir}")
endfunction()

# The arguments that configure the consumer with the calling build's choices,
# the ones every way of consuming shares.
function(consumer_arguments out)
  set(args
      -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
      "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
      "-DBUILD_SHARED_LIBS=${SHARED}" "-DTREE_DEMO_VERSION=${MAJOR}"
      "-DTREE_DEMO_EXPECT_VERSION=${VERSION}"
      "-DTREE_DEMO_CXX_STANDARD=${STANDARD}"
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

# Fails with the words of MESSAGE unless a path of the list INSTALLED
# matches REGEX.
function(expect_installed installed regex)
  list(FILTER installed INCLUDE REGEX "${regex}")
  if(NOT installed)
    string(CONCAT message ${ARGN})
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

# The sources and their compile commands in the compile_commands.json of
# `build`, as two lists of the same length.
function(read_compile_commands build files_out commands_out)
  set(path "${build}/compile_commands.json")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "no ${path}: CMAKE_EXPORT_COMPILE_COMMANDS is off")
  endif()
  file(READ "${path}" json)
  string(JSON count LENGTH "${json}")
  set(files "")
  set(commands "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      string(JSON file GET "${json}" ${index} file)
      string(JSON command GET "${json}" ${index} command)
      string(REPLACE ";" "," command "${command}")
      list(APPEND files "${file}")
      list(APPEND commands "${command}")
    endforeach()
  endif()
  set(${files_out} "${files}" PARENT_SCOPE)
  set(${commands_out} "${commands}" PARENT_SCOPE)
endfunction()

# Requires `command`, the compile command of `file`, to name the standard
# C++`standard`, no compiler's dialect of it.
function(expect_standard file command standard)
  if(NOT command MATCHES " -std=c\\+\\+${standard}( |$)"
     OR command MATCHES "-std=gnu")
    message(FATAL_ERROR "${file} is not compiled as standard "
                        "C++${standard}:\n${command}")
  endif()
endfunction()

# A consumer's build directory holds its own test and no other: a library
# brought in as a subproject registers none, even where the parent runs its
# tests (BUILD_TESTING on, as include(CTest) leaves it).
function(expect_own_tests_alone build)
  execute_process(
    COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}" -N
    OUTPUT_VARIABLE out
    RESULT_VARIABLE status)
  string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" tests "${out}")
  list(TRANSFORM tests REPLACE "^Test +#[0-9]+: " "")
  if(NOT status EQUAL 0 OR NOT tests STREQUAL "music")
    message(FATAL_ERROR "the consumer's tests are not its own alone "
                        "(${status}): ${tests}\n${out}")
  endif()
  message(STATUS "${build}: the consumer's own test alone")
endfunction()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE "${STAGE}")
  run_checked("${CMAKE_COMMAND}" --install "${BINARY_DIR}" --prefix "${STAGE}")
  # A program with a run path finds the staged library by it, and nothing
  # else may help it. Under /usr it has none, since the system's loader
  # searches the library directory anyway; the staged copy is then put first
  # with LD_LIBRARY_PATH, ahead of any that the system has.
  if(NOT HAS_RUN_PATH)
    set(run_env "LD_LIBRARY_PATH=${STAGE}/${LIBDIR}")
  else()
    set(run_env --unset=LD_LIBRARY_PATH)
  endif()
  expect_output("${STAGE}/bin/tree-demo" "${GOLDEN}" ${run_env})
  expect_library_from("${STAGE}/bin/tree-demo" "${STAGE}/${LIBDIR}" ${run_env})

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
              ${args} -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
  run_checked("${CMAKE_COMMAND}" --build "${build}")
  expect_output("${build}/music" "${here}/expected.out")
  expect_own_tests_alone("${build}")
  # Found in STAGE, the package is the staged one, and the consumer's run
  # path leads to the staged library.
  if(FROM STREQUAL "find_package")
    file(STRINGS "${build}/CMakeCache.txt" found REGEX "^tree-demo_DIR:")
    string(REGEX REPLACE "^[^=]*=" "" found "${found}")
    string(FIND "${found}/" "${STAGE}/" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "find_package found tree-demo in \"${found}\", "
                          "not in ${STAGE}")
    endif()
    expect_library_from("${build}/music" "${STAGE}/${LIBDIR}"
                        --unset=LD_LIBRARY_PATH)
  endif()
  # Whatever the parent's standard, the library built inside it is C++20,
  # and the parent's own sources keep the standard it asked for.
  read_compile_commands("${build}" files commands)
  string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\1" here_re "${here}")
  foreach(file command IN ZIP_LISTS files commands)
    if(file MATCHES "/tree/src/[^/]+\\.cpp$")
      expect_standard("${file}" "${command}" 20)
      set(library_seen TRUE)
    elseif(STANDARD AND file MATCHES "^${here_re}/")
      expect_standard("${file}" "${command}" ${STANDARD})
    endif()
  endforeach()
  if((FROM STREQUAL "add_subdirectory" OR FROM STREQUAL "FetchContent")
     AND NOT library_seen)
    message(FATAL_ERROR "the library's sources are not compiled in ${build}")
  endif()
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
             include/tree/version.h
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
    # The staged package is the one refused, whatever else the system has.
    string(FIND "${out}" "tree-demo-config.cmake, version: ${VERSION}" at)
    string(FIND "${out}" "${STAGE}/" staged)
    if(at EQUAL -1 OR staged EQUAL -1)
      message(FATAL_ERROR "find_package(tree-demo ${wanted}) failed for "
                          "another reason:\n${out}")
    endif()
    message(STATUS "find_package(tree-demo ${wanted}): refused")
  endforeach()
  # The package has no components: one asked for is not found.
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${here}" -B "${WORK_DIR}/components"
            ${choices} -DTREE_DEMO_FROM=find_package
            "-DCMAKE_PREFIX_PATH=${STAGE}" -DTREE_DEMO_COMPONENTS=nosuch
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out
    RESULT_VARIABLE status)
  string(FIND "${out}" "tree-demo_FOUND to FALSE" at)
  if(status EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "find_package(tree-demo COMPONENTS nosuch) "
                        "(${status}) was not refused for that:\n${out}")
  endif()
  message(STATUS "find_package(tree-demo COMPONENTS nosuch): refused")

elseif(STEP STREQUAL "pkg-config")
  file(REMOVE_RECURSE "${WORK_DIR}")
  file(MAKE_DIRECTORY "${WORK_DIR}")
  find_program(pkg_config pkg-config)
  if(NOT pkg_config)
    message(FATAL_ERROR "pkg-config is not installed")
  endif()
  include("${here}/staged_pkg_config.cmake")
  staged_pkg_config("${STAGE}" "${LIBDIR}" "${PREFIX}" "${WORK_DIR}" pc_env
                    prefix)
  # The headers and the library come from the copy: pkg-config's flags put
  # it ahead of the compiler's own folders.
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env ${pc_env} "${pkg_config}" --cflags
            --libs tree-demo
    OUTPUT_VARIABLE pc_flags
    RESULT_VARIABLE status)
  string(FIND "${pc_flags}" "-I${prefix}/" at_include)
  string(FIND "${pc_flags}" "-L${prefix}/${LIBDIR}" at_lib)
  if(NOT status EQUAL 0 OR at_include EQUAL -1 OR at_lib EQUAL -1)
    message(FATAL_ERROR "pkg-config --cflags --libs: \"${pc_flags}\" "
                        "(${status}), not the copy in ${prefix}")
  endif()
  # A consumer that asks for this version, or any before it, gets it; one
  # that asks for a later one does not.
  foreach(asked ">= ${VERSION}|0" "= ${VERSION}|0" "> ${VERSION}|1")
    string(REPLACE "|" ";" asked "${asked}")
    list(GET asked 0 wanted)
    list(GET asked 1 expected)
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -E env ${pc_env} "${pkg_config}" --exists
              "tree-demo ${wanted}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL expected)
      message(FATAL_ERROR "pkg-config --exists 'tree-demo ${wanted}': "
                          "${status}, not ${expected}")
    endif()
  endforeach()
  # A static library's users get its static define from pkg-config too.
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env ${pc_env} "${pkg_config}" --cflags
            tree-demo
    OUTPUT_VARIABLE cflags
    RESULT_VARIABLE status)
  string(FIND "${cflags}" "-DTREE_STATIC_DEFINE" at)
  if(NOT status EQUAL 0 OR (SHARED AND NOT at EQUAL -1)
     OR (NOT SHARED AND at EQUAL -1))
    message(FATAL_ERROR "pkg-config --cflags: \"${cflags}\" (${status}), "
                        "the static define wrong for SHARED=${SHARED}")
  endif()
  # The consumer picks its standard; the .pc file must not pick one for it,
  # nor one above C++17.
  if(cflags MATCHES "-std")
    message(FATAL_ERROR "pkg-config --cflags names a standard: ${cflags}")
  endif()
  # The consumer's own flags, as the CMake consumer has them
  # (tests/consumer/CMakeLists.txt): its standard, strict warnings, and the
  # version and standard that its checks expect.
  if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "VERSION is no version major.minor.patch: ${VERSION}")
  endif()
  set(flags
      -Wall -Wextra -Wpedantic -Wconversion -Werror
      -DTREE_CONSUMER_VERSION_MAJOR=${CMAKE_MATCH_1}
      -DTREE_CONSUMER_VERSION_MINOR=${CMAKE_MATCH_2}
      -DTREE_CONSUMER_VERSION_PATCH=${CMAKE_MATCH_3})
  if(STANDARD STREQUAL "17")
    list(PREPEND flags -std=c++17 -DTREE_CONSUMER_CPLUSPLUS=201703L)
  elseif(STANDARD STREQUAL "")
    list(PREPEND flags -std=c++20)
  else()
    message(FATAL_ERROR "no pkg-config consumer for C++${STANDARD}")
  endif()
  list(JOIN flags " " flags)
  # What a make, Meson or autotools build does: the compiler alone, with the
  # flags that pkg-config gives, and the objects before the libraries.
  run_checked(
    "${CMAKE_COMMAND}" -E env ${pc_env}
    sh -c "\"$0\" ${flags} ${SANITIZE_FLAGS} \"$1\" \"$2\" \"$3\" \"$4\" \
-o \"$5\" $(pkg-config --cflags --libs tree-demo)"
    "${CXX}" "${here}/main.cpp" "${here}/include_path.cpp"
    "${here}/version_check.cpp" "${here}/language_standard.cpp"
    "${WORK_DIR}/music")
  # The program has no run path: the copy's library is put first.
  expect_output("${WORK_DIR}/music" "${here}/expected.out"
                "LD_LIBRARY_PATH=${prefix}/${LIBDIR}")
  expect_library_from("${WORK_DIR}/music" "${prefix}/${LIBDIR}"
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
  # The tests run the program: asked for without it, configuring stops and
  # says why, rather than building tests that cannot run.
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/no-program"
            -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
            "-DCMAKE_CXX_COMPILER=${CXX}" -DBUILD_TESTING=ON
            -DTREE_BUILD_PROGRAM=OFF
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out
    RESULT_VARIABLE status)
  string(FIND "${out}" "TREE_BUILD_PROGRAM must be ON" at)
  if(status EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "the tests without the program: configuring "
                        "(${status}) did not stop as it should:\n${out}")
  endif()
  message(STATUS "the tests without the program: configuring stops")

elseif(STEP STREQUAL "parent-install")
  set(build "${WORK_DIR}/build")
  set(prefix "${WORK_DIR}/prefix")
  file(REMOVE_RECURSE "${WORK_DIR}")
  consumer_arguments(choices)
  run_checked(
    "${CMAKE_COMMAND}" -S "${here}" -B "${build}" ${choices}
    -DTREE_DEMO_FROM=add_subdirectory "-DTREE_DEMO_SOURCE_DIR=${SOURCE_DIR}"
    -DTREE_INSTALL=ON)
  # The parent packs itself or not at all: the library's CPack settings are
  # no configuration of the parent's.
  file(GLOB_RECURSE configs LIST_DIRECTORIES FALSE "${build}/CPack*Config.cmake")
  if(configs)
    message(FATAL_ERROR "a parent with no CPack of its own got ${configs}")
  endif()
  run_checked("${CMAKE_COMMAND}" --build "${build}")
  expect_output("${build}/music" "${here}/expected.out")
  run_checked("${CMAKE_COMMAND}" --install "${build}" --prefix "${prefix}")
  files_under("${prefix}" installed)
  foreach(file IN ITEMS include/tree/directory.h include/tree/version.h
                        tree-demo/tree-demo-config.cmake pkgconfig/tree-demo.pc)
    expect_installed("${installed}" "(^|/)${file}$"
                     "with TREE_INSTALL on, the parent does not install ${file}")
  endforeach()
  message(STATUS "with TREE_INSTALL: the library installed, no CPack")

elseif(STEP STREQUAL "components")
  # The table of docs/install.md: a row's paths are backquoted in its first
  # cell, a bare file name in the folder of the one before it; its component
  # is the second cell; "lib" is the library directory, a folder ends in /,
  # and a number stands for any, so that a release changes no row. A row for
  # Windows, or for the other kind of library, is left out.
  file(READ "${SOURCE_DIR}/docs/install.md" page)
  string(REGEX REPLACE "[][;]" "," page "${page}")
  string(REGEX MATCH "\n## What is installed[^\n]*\n(.*)" page "${page}")
  string(REGEX REPLACE "\n## .*" "" page "${CMAKE_MATCH_1}")
  string(REPLACE "\n" ";" lines "${page}")
  set(components program runtime development)
  foreach(component IN LISTS components)
    set(rows_${component} "")
  endforeach()
  set(rows 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^\\| ([^|]+) \\| `([a-z]+)` \\| ([^|]+) \\|$")
      continue()
    endif()
    set(cell "${CMAKE_MATCH_1}")
    set(component "${CMAKE_MATCH_2}")
    set(what "${CMAKE_MATCH_3}")
    math(EXPR rows "${rows} + 1")
    if(NOT component IN_LIST components)
      message(FATAL_ERROR "docs/install.md: no component ${component}")
    endif()
    if(what MATCHES "Windows[^)]* only"
       OR (what MATCHES "shared builds only" AND NOT SHARED)
       OR (what MATCHES "static builds only" AND SHARED))
      continue()
    endif()
    string(REGEX MATCHALL "`[^`]+`" paths "${cell}")
    set(folder "")
    foreach(path IN LISTS paths)
      string(REGEX REPLACE "^`(.*)`$" "\\1" path "${path}")
      if(NOT path MATCHES "/")
        set(path "${folder}${path}")
      endif()
      string(REGEX MATCH "^.*/" folder "${path}")
      string(REGEX REPLACE "^lib/" "${LIBDIR}/" path "${path}")
      string(REGEX REPLACE "([][+.?()^$|\\])" "\\\\\\1" pattern "${path}")
      string(REGEX REPLACE "[0-9]+" "[0-9]+" pattern "${pattern}")
      string(REPLACE "*" "[^/]*" pattern "${pattern}")
      string(REGEX REPLACE "/$" "/.+" pattern "${pattern}")
      list(APPEND rows_${component} "^${pattern}$")
    endforeach()
  endforeach()
  if(rows LESS 3)
    message(FATAL_ERROR "docs/install.md: no table of files and components")
  endif()

  # STAGE holds the whole install.
  file(REMOVE_RECURSE "${WORK_DIR}")
  files_under("${STAGE}" whole)
  set(together "")
  foreach(component IN LISTS components)
    set(prefix "${WORK_DIR}/${component}")
    run_checked("${CMAKE_COMMAND}" --install "${BINARY_DIR}" --prefix
                "${prefix}" --component ${component})
    files_under("${prefix}" installed)
    list(APPEND together ${installed})
    foreach(file IN LISTS installed)
      set(owners "")
      foreach(owner IN LISTS components)
        foreach(pattern IN LISTS rows_${owner})
          if(file MATCHES "${pattern}")
            list(APPEND owners ${owner})
            break()
          endif()
        endforeach()
      endforeach()
      if(NOT component IN_LIST owners)
        message(FATAL_ERROR "the ${component} component installs ${file}, "
                            "which docs/install.md gives to: ${owners}")
      endif()
    endforeach()
    foreach(pattern IN LISTS rows_${component})
      expect_installed("${installed}" "${pattern}"
                       "the ${component} component, installed alone, has "
                       "nothing of ${pattern} (docs/install.md)")
    endforeach()
    message(STATUS "the ${component} component: what docs/install.md says")
  endforeach()
  list(SORT whole)
  list(SORT together)
  if(NOT whole STREQUAL together)
    message(FATAL_ERROR "the components together hold:\n${together}\n"
                        "the whole install:\n${whole}")
  endif()
  message(STATUS "the components together: the whole install")

elseif(STEP STREQUAL "dialect")
  read_compile_commands("${BINARY_DIR}" files commands)
  foreach(file command IN ZIP_LISTS files commands)
    expect_standard("${file}" "${command}" 20)
  endforeach()
  foreach(file IN ITEMS tree/src/file.cpp app/main.cpp)
    if(NOT "${SOURCE_DIR}/${file}" IN_LIST files)
      message(FATAL_ERROR "${BINARY_DIR} does not compile ${file}")
    endif()
  endforeach()
  list(LENGTH files count)
  message(STATUS "${count} sources, each compiled with -std=c++20")

elseif(STEP STREQUAL "project-flags")
  # FLAGS_FILE: the warning flags on its first line, the sanitizer flags
  # (none without the sanitizers) on its second, each line's parted by
  # blanks.
  file(READ "${FLAGS_FILE}" lines)
  string(REGEX MATCH "^([^\n]*)\n([^\n]*)\n$" lines "${lines}")
  separate_arguments(warnings UNIX_COMMAND "${CMAKE_MATCH_1}")
  separate_arguments(sanitizers UNIX_COMMAND "${CMAKE_MATCH_2}")
  if(NOT warnings)
    message(FATAL_ERROR "${FLAGS_FILE}: no warning flags")
  endif()
  read_compile_commands("${BINARY_DIR}" files commands)
  foreach(file command IN ZIP_LISTS files commands)
    set(flags ${warnings})
    # The terminal tests' probe, preloaded into the program, is loaded before
    # the program's own sanitizer runtime, which must come first: it goes
    # without the sanitizers (tests/terminal/CMakeLists.txt).
    if(NOT file MATCHES "/tests/terminal/program_probe\\.cpp$")
      list(APPEND flags ${sanitizers})
    endif()
    foreach(flag IN LISTS flags)
      string(FIND "${command} " " ${flag} " at)
      if(at EQUAL -1)
        message(FATAL_ERROR "${file} is compiled without ${flag}:\n"
                            "${command}")
      endif()
    endforeach()
  endforeach()
  foreach(file IN ITEMS tree/src/file.cpp app/main.cpp
                        pause/posix/signal_guard.cpp)
    if(NOT "${SOURCE_DIR}/${file}" IN_LIST files AND NOT WIN32)
      message(FATAL_ERROR "${BINARY_DIR} does not compile ${file}")
    endif()
  endforeach()
  list(LENGTH files count)
  list(JOIN flags " " flags)
  message(STATUS "${count} sources, each compiled with ${flags}")

elseif(STEP STREQUAL "usr-prefix")
  set(build "${WORK_DIR}/build")
  file(REMOVE_RECURSE "${WORK_DIR}")
  # The .pc file is written when the project is configured, as it is
  # installed; nothing needs building.
  run_checked(
    "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build}" -G "${GENERATOR}"
    "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${CXX}"
    -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DTREE_BUILD_PROGRAM=OFF
    -DTREE_INSTALL=ON)
  # pkg-config as it runs by default: a caller's environment may ask it to
  # keep system flags, or to map every path into a sysroot.
  foreach(ask cflags includedir)
    set(option --${ask})
    if(ask STREQUAL "includedir")
      set(option --variable=includedir)
    endif()
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -E env
              --unset=PKG_CONFIG_ALLOW_SYSTEM_CFLAGS
              --unset=PKG_CONFIG_SYSROOT_DIR --unset=PKG_CONFIG_PATH
              "PKG_CONFIG_LIBDIR=${build}"
              pkg-config ${option} tree-demo
      OUTPUT_VARIABLE ${ask}
      OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "pkg-config ${option} tree-demo failed (${status})")
    endif()
  endforeach()
  if(NOT includedir STREQUAL "/usr/include" OR cflags MATCHES "(^| )-I")
    message(FATAL_ERROR "installed under /usr, the headers are in "
                        "\"${includedir}\", and pkg-config --cflags gives "
                        "\"${cflags}\"")
  endif()
  message(STATUS "under /usr: pkg-config --cflags gives \"${cflags}\"")

elseif(STEP STREQUAL "release-rules")
  file(REMOVE_RECURSE "${WORK_DIR}")
  file(READ "${SOURCE_DIR}/CMakeLists.txt" lists)
  file(READ "${SOURCE_DIR}/packaging/changelog" changelog)
  string(REGEX MATCH "\n  VERSION ([0-9.]+)\n" version "${lists}")
  set(version "${CMAKE_MATCH_1}")
  string(REGEX MATCH "set\\(TREE_RELEASE_DATE \"([0-9-]+)\"\\)" date
         "${lists}")
  set(date "${CMAKE_MATCH_1}")
  string(REGEX MATCH "  ([A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+) "
         day "${changelog}")
  set(day "${CMAKE_MATCH_1}")
  if(version STREQUAL "" OR date STREQUAL "" OR day STREQUAL "")
    message(FATAL_ERROR "no version or release date in CMakeLists.txt, or "
                        "no date in the changelog's top entry")
  endif()
  # Each case: its label, then the version and the release date of
  # CMakeLists.txt, the version and the day of the changelog's top entry,
  # and what the configure must say when it stops ("" where it goes on).
  set(cases
      "as it stands|${version}|${date}|${version}|${day}|"
      "a release: version, date and changelog|1.1.0|1999-01-01|1.1.0|Fri, 01 Jan 1999|"
      "a minor number of two digits, one a leading zero|1.08.0|${date}|1.08.0|${day}|tree/version.h needs a version"
      "a patch number of 100|1.0.100|${date}|1.0.100|${day}|tree/version.h needs a version"
      "the release date changed without the changelog|${version}|1999-01-01|${version}|${day}|the top entry is"
      "the version changed without the changelog|1.1.0|${date}|${version}|${day}|the top entry is")
  set(index 0)
  foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 label)
    list(GET case 1 new_version)
    list(GET case 2 new_date)
    list(GET case 3 entry_version)
    list(GET case 4 entry_day)
    list(LENGTH case parts)
    set(expected "")
    if(parts GREATER 5)
      list(GET case 5 expected)
    endif()
    math(EXPR index "${index} + 1")
    set(copy "${WORK_DIR}/${index}")
    file(COPY "${SOURCE_DIR}/CMakeLists.txt" "${SOURCE_DIR}/cmake"
              "${SOURCE_DIR}/packaging" "${SOURCE_DIR}/tree"
         DESTINATION "${copy}/source")
    string(REPLACE "\n  VERSION ${version}\n" "\n  VERSION ${new_version}\n"
                   new_lists "${lists}")
    string(REPLACE "set(TREE_RELEASE_DATE \"${date}\")"
                   "set(TREE_RELEASE_DATE \"${new_date}\")" new_lists
                   "${new_lists}")
    string(REPLACE "tree-demo (${version})" "tree-demo (${entry_version})"
                   new_changelog "${changelog}")
    string(REPLACE "  ${day} " "  ${entry_day} " new_changelog
                   "${new_changelog}")
    file(WRITE "${copy}/source/CMakeLists.txt" "${new_lists}")
    file(WRITE "${copy}/source/packaging/changelog" "${new_changelog}")
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -S "${copy}/source" -B "${copy}/build"
              -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
              "-DCMAKE_CXX_COMPILER=${CXX}" -DBUILD_TESTING=OFF
              -DTREE_BUILD_PROGRAM=OFF -DTREE_INSTALL=OFF
      OUTPUT_VARIABLE out
      ERROR_VARIABLE out
      RESULT_VARIABLE status)
    string(REGEX REPLACE "[ \n]+" " " out "${out}")
    if(expected STREQUAL "" AND NOT status EQUAL 0)
      message(FATAL_ERROR "${label}: the configure stopped:\n${out}")
    elseif(NOT expected STREQUAL "")
      string(FIND "${out}" "${expected}" at)
      if(status EQUAL 0 OR at EQUAL -1)
        message(FATAL_ERROR "${label}: the configure (${status}) did not "
                            "stop saying \"${expected}\":\n${out}")
      endif()
    endif()
    message(STATUS "${label}: as it should")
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
