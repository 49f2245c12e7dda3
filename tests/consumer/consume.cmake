# Drives one consumption test; run as `cmake -D... -P consume.cmake`.
#
#   STEP=install   installs the build tree BINARY_DIR into STAGE and runs the
#                  installed program, whose output must be GOLDEN
#   STEP=consume   builds the consumer project beside this script, bringing in
#                  the library as FROM says (find_package from STAGE,
#                  find_package from the build tree BINARY_DIR as build_tree,
#                  add_subdirectory of SOURCE_DIR, or FetchContent of an
#                  archive made from SOURCE_DIR), in WORK_DIR, and runs it;
#                  its output must be the checked-in expected.out
#   STEP=readme    the README shows the consumer's source as it is
#
# GENERATOR, MAKE_PROGRAM, CXX, BUILD_TYPE, SHARED and SANITIZE_FLAGS carry
# the calling build's choices over to the consumer.
cmake_minimum_required(VERSION 3.25...3.31)

function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
endfunction()

# Runs `program` with no input and requires its standard output to be the
# contents of `expected_file`.
function(expect_output program expected_file)
  execute_process(
    COMMAND "${program}"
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
    # What a release archive of the library holds: enough to build it.
    set(archive "${WORK_DIR}/tree-demo-src.tar.gz")
    file(MAKE_DIRECTORY "${WORK_DIR}")
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -E tar czf "${archive}" -- CMakeLists.txt
              README.md cmake tree app
      WORKING_DIRECTORY "${SOURCE_DIR}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot archive ${SOURCE_DIR}")
    endif()
    list(APPEND args "-DTREE_DEMO_URL=${archive}")
  else()
    message(FATAL_ERROR "unknown FROM: ${FROM}")
  endif()
  # A parent project must not need the library's own test and benchmark
  # libraries: were they looked for, configuring would fail here.
  list(APPEND args -DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE
       -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=TRUE)
  if(SANITIZE_FLAGS)
    list(APPEND args "-DCMAKE_CXX_FLAGS=${SANITIZE_FLAGS}"
         "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZE_FLAGS}")
  endif()
  run_checked(
    "${CMAKE_COMMAND}" -S "${here}" -B "${build}" -G "${GENERATOR}"
    "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${CXX}"
    "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" "-DBUILD_SHARED_LIBS=${SHARED}" ${args})
  run_checked("${CMAKE_COMMAND}" --build "${build}")
  expect_output("${build}/music" "${here}/expected.out")

elseif(STEP STREQUAL "readme")
  file(READ "${SOURCE_DIR}/README.md" readme)
  file(READ "${here}/main.cpp" source)
  string(FIND "${readme}" "```cpp\n${source}```\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not show tests/consumer/main.cpp as "
                        "it is, in a cpp block of its own")
  endif()

else()
  message(FATAL_ERROR "unknown STEP: ${STEP}")
endif()
