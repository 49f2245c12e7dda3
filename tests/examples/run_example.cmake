# SPDX-License-Identifier: MIT
# Runs one example; run as `cmake -D... -P run_example.cmake`.
#
#   PROGRAM   the example
#   ARGS      its arguments, a list
#   INPUT     the file on its standard input; none by default
#   STATUS    the exit status it must end with; 0 by default
#   EXPECTED  a file its whole standard output must equal, or
#   GOLDEN    a file whose lines but the last its whole output must equal (the
#             golden output of tree-demo, whose last line is the prompt), or
#   TAIL      the text its output must end with
#   ERROR     a regular expression that its standard error must match; with
#             none, its standard error must be empty
cmake_minimum_required(VERSION 3.25...3.31)

if(NOT INPUT)
  set(INPUT /dev/null)
endif()
if(NOT STATUS)
  set(STATUS 0)
endif()
execute_process(
  COMMAND "${PROGRAM}" ${ARGS}
  INPUT_FILE "${INPUT}"
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE status)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "${PROGRAM} ended with ${status}, not ${STATUS}:\n"
                      "${out}\n${err}")
endif()
if(ERROR)
  if(NOT err MATCHES "${ERROR}")
    message(FATAL_ERROR "${PROGRAM} wrote to standard error:\n${err}\n"
                        "which does not match: ${ERROR}")
  endif()
elseif(NOT err STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} wrote to standard error:\n${err}")
endif()

if(EXPECTED)
  file(READ "${EXPECTED}" expected)
elseif(GOLDEN)
  file(READ "${GOLDEN}" expected)
  string(REGEX REPLACE "[^\n]*\n$" "" expected "${expected}")
elseif(DEFINED TAIL)
  string(LENGTH "${out}" length)
  string(LENGTH "${TAIL}" tail_length)
  if(length LESS tail_length)
    message(FATAL_ERROR "${PROGRAM} wrote ${length} bytes, fewer than the "
                        "end it must have: ${TAIL}")
  endif()
  math(EXPR start "${length} - ${tail_length}")
  string(SUBSTRING "${out}" ${start} -1 out)
  set(expected "${TAIL}")
else()
  message(FATAL_ERROR "run_example.cmake needs EXPECTED, GOLDEN or TAIL")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} wrote:\n${out}\ninstead of:\n${expected}")
endif()
message(STATUS "${PROGRAM}: the expected output")
