# SPDX-License-Identifier: MIT
# Runs the commands of docs/library.md as they stand; run as
# `cmake -D... -P docs_commands.cmake`.
#
#   STEP=pkg-config
#                  every sh block that compiles with the flags of
#                  `pkg-config --cflags --libs tree-demo` is run as it is, in
#                  a folder of its own holding the page's main.cpp, with
#                  pkg-config finding a copy of the install in STAGE alone
#                  and no LD_LIBRARY_PATH of the caller's; it must print the
#                  example's output, expected.out
#   STEP=FetchContent
#                  a project whose cmake_minimum_required is the oldest that
#                  the page gives, made of the page's FetchContent lines (the
#                  URL the source archive that BINARY_DIR's CPack
#                  configuration makes) and its add_executable block: its
#                  configure prints no warning, and its program prints
#                  expected.out
#   STEP=installed-readme
#                  the README installed in STAGE (under DOCDIR) points only at
#                  what is installed beside it: each of its relative links,
#                  and each file of the sources that it names outside its map
#                  of them (the Layout section), unless it says there that the
#                  file is "in the sources"
#
# WORK_DIR is where they run; SOURCE_DIR the library's sources. CXX and
# SANITIZE_FLAGS are the calling build's compiler and the flags its consumers
# need; GENERATOR, MAKE_PROGRAM, BUILD_TYPE and SHARED its other choices,
# PREFIX the install prefix it was configured with, LIBDIR the install's
# library directory, VERSION the library's version.
cmake_minimum_required(VERSION 3.25...3.31)

set(here "${CMAKE_CURRENT_LIST_DIR}")
set(page "${SOURCE_DIR}/docs/library.md")
file(READ "${page}" text)
file(READ "${here}/expected.out" expected)

# The contents of every block of the page fenced as `lang` that holds
# `needle`, as a list whose items have their semicolons escaped.
function(page_blocks lang needle out)
  set(blocks "")
  set(rest "${text}")
  while(TRUE)
    string(FIND "${rest}" "\n```${lang}\n" at)
    if(at EQUAL -1)
      break()
    endif()
    string(LENGTH "\n```${lang}\n" skip)
    math(EXPR at "${at} + ${skip}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
    string(FIND "${rest}" "```\n" end)
    string(SUBSTRING "${rest}" 0 ${end} block)
    string(SUBSTRING "${rest}" ${end} -1 rest)
    string(FIND "${block}" "${needle}" found)
    if(NOT found EQUAL -1)
      string(REPLACE ";" "\\;" block "${block}")
      list(APPEND blocks "${block}")
    endif()
  endwhile()
  if(NOT blocks)
    message(FATAL_ERROR "docs/library.md has no ${lang} block with ${needle}")
  endif()
  set(${out} "${blocks}" PARENT_SCOPE)
endfunction()

# Runs `program` and requires the example's output of it.
function(expect_example_output program)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH "${program}"
    INPUT_FILE /dev/null
    OUTPUT_VARIABLE out
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "${program} exited with ${status} and wrote:\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

if(STEP STREQUAL "pkg-config")
  # `c++` in the page is the compiler of this build, with the flags that its
  # consumers need (a sanitizer's runtime, another standard library).
  file(WRITE "${WORK_DIR}/bin/c++"
       "#!/bin/sh\nexec \"${CXX}\" ${SANITIZE_FLAGS} \"$@\"\n")
  file(CHMOD "${WORK_DIR}/bin/c++" PERMISSIONS OWNER_READ OWNER_WRITE
       OWNER_EXECUTE)
  # pkg-config finds a copy of STAGE alone (staged_pkg_config.cmake).
  include("${here}/staged_pkg_config.cmake")
  staged_pkg_config("${STAGE}" "${LIBDIR}" "${PREFIX}" "${WORK_DIR}/copy"
                    pc_env copy)
  page_blocks(sh "pkg-config --cflags --libs tree-demo" blocks)
  set(number 0)
  foreach(block IN LISTS blocks)
    math(EXPR number "${number} + 1")
    set(dir "${WORK_DIR}/${number}")
    file(MAKE_DIRECTORY "${dir}")
    file(COPY "${here}/main.cpp" DESTINATION "${dir}")
    execute_process(
      COMMAND
        "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH
        "PATH=${WORK_DIR}/bin:$ENV{PATH}"
        ${pc_env} sh -e -c "${block}"
      WORKING_DIRECTORY "${dir}"
      INPUT_FILE /dev/null
      OUTPUT_VARIABLE out
      ERROR_VARIABLE err
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
      message(FATAL_ERROR "the commands\n${block}\nended with ${status} and "
                          "wrote:\n${out}${err}\ninstead of:\n${expected}")
    endif()
    message(STATUS "pkg-config block ${number}: the example's output")
  endforeach()

elseif(STEP STREQUAL "FetchContent")
  if(NOT text MATCHES "`cmake_minimum_required\\(VERSION ([0-9.]+)\\)`")
    message(FATAL_ERROR "docs/library.md gives no cmake_minimum_required")
  endif()
  set(minimum "${CMAKE_MATCH_1}")
  page_blocks(cmake "FetchContent_Declare" blocks)
  list(GET blocks 0 block)
  set(lines "\n(include\\(FetchContent\\)\n.*\nFetchContent_MakeAvailable\\(tree-demo\\)\n)")
  if(NOT block MATCHES "${lines}")
    message(FATAL_ERROR "no FetchContent lines in:\n${block}")
  endif()
  set(fetch "${CMAKE_MATCH_1}")
  set(url "/path/to/tree-demo-<version>.tar.gz")
  string(FIND "${fetch}" "URL ${url}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the FetchContent lines fetch no ${url}:\n${fetch}")
  endif()
  page_blocks(cmake "add_executable(music main.cpp)" blocks)
  list(GET blocks 0 target)

  # The release archive of the sources, made as docs/install.md says.
  execute_process(
    COMMAND cpack --config "${BINARY_DIR}/CPackSourceConfig.cmake" -B
            "${WORK_DIR}"
    OUTPUT_QUIET
    RESULT_VARIABLE status)
  set(archive "${WORK_DIR}/tree-demo-${VERSION}.tar.gz")
  if(NOT status EQUAL 0 OR NOT EXISTS "${archive}")
    message(FATAL_ERROR "cpack (${status}) made no ${archive}")
  endif()
  string(REPLACE "${url}" "${archive}" fetch "${fetch}")
  set(project "${WORK_DIR}/music")
  file(MAKE_DIRECTORY "${project}")
  file(COPY "${here}/main.cpp" DESTINATION "${project}")
  file(WRITE "${project}/CMakeLists.txt"
       "cmake_minimum_required(VERSION ${minimum})\n"
       "project(music LANGUAGES CXX)\n\n${fetch}\n${target}")

  set(build "${WORK_DIR}/build")
  set(args -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
           "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
           "-DBUILD_SHARED_LIBS=${SHARED}")
  if(SANITIZE_FLAGS)
    list(APPEND args "-DCMAKE_CXX_FLAGS=${SANITIZE_FLAGS}"
         "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZE_FLAGS}")
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${project}" -B "${build}" ${args}
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR out MATCHES "CMake [A-Za-z ]*Warning")
    message(FATAL_ERROR "configuring a project of cmake_minimum_required "
                        "${minimum} with the page's FetchContent lines "
                        "(${status}):\n${out}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "building ${build} failed (${status})")
  endif()
  expect_example_output("${build}/music")
  message(STATUS "cmake_minimum_required(VERSION ${minimum}), the page's "
                 "FetchContent lines: no warning, the example's output")

elseif(STEP STREQUAL "installed-readme")
  set(docs "${STAGE}/${DOCDIR}")
  file(READ "${docs}/README.md" readme)
  string(REPLACE ";" "," readme "${readme}")
  string(FIND "${readme}" "\n## Layout\n" start)
  if(NOT start EQUAL -1)
    string(SUBSTRING "${readme}" 0 ${start} before)
    math(EXPR start "${start} + 1")
    string(SUBSTRING "${readme}" ${start} -1 after)
    string(FIND "${after}" "\n## " end)
    if(end EQUAL -1)
      set(after "")
    else()
      string(SUBSTRING "${after}" ${end} -1 after)
    endif()
    set(readme "${before}${after}")
  endif()
  # A list item holding a [ or a ] would swallow the items after it.
  string(REPLACE "](" "]@link@" readme "${readme}")
  string(REGEX REPLACE "[][]" "" readme "${readme}")
  set(missing "")
  string(REGEX MATCHALL "@link@[^)# \n]+" links "${readme}")
  foreach(link IN LISTS links)
    string(SUBSTRING "${link}" 6 -1 link)
    if(NOT link MATCHES "^[a-z]+:" AND NOT EXISTS "${docs}/${link}")
      list(APPEND missing "${link}")
    endif()
  endforeach()
  string(REGEX MATCHALL "`[^`\n]+`( in the sources)?" names "${readme}")
  foreach(name IN LISTS names)
    if(name MATCHES " in the sources$")
      continue()
    endif()
    string(REGEX REPLACE "^`(.*)`$" "\\1" name "${name}")
    if(EXISTS "${SOURCE_DIR}/${name}" AND NOT IS_DIRECTORY
                                          "${SOURCE_DIR}/${name}"
       AND NOT EXISTS "${docs}/${name}")
      list(APPEND missing "${name}")
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR "the installed README points at what is not "
                        "installed beside it: ${missing}")
  endif()
  message(STATUS "the installed README points at what is installed")

else()
  message(FATAL_ERROR "unknown STEP: ${STEP}")
endif()
