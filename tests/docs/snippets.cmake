# SPDX-License-Identifier: MIT
# Holds the pages' code to the files it is taken from; run as
# `cmake -DSOURCE_DIR=... -P snippets.cmake`.
#
# In README.md and docs/*.md, a fenced block right below a comment
#
#   <!-- from PATH -->        is the whole of the file PATH, and one below
#   <!-- from PATH NAME -->   the lines of PATH between the two lines that
#                             hold "[NAME]" after a comment's // or #, less
#                             the indentation of those two lines;
#
# PATH is relative to the source root. Every example, examples/*.cpp, is
# named on docs/library.md.
cmake_minimum_required(VERSION 3.25...3.31)

# The text of `path` between its two [name] lines, or the whole file when
# `name` is empty.
function(read_source path name out)
  if(NOT EXISTS "${SOURCE_DIR}/${path}")
    message(FATAL_ERROR "${page}: no ${path} to take a block from")
  endif()
  file(READ "${SOURCE_DIR}/${path}" text)
  if(name STREQUAL "")
    set(${out} "${text}" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\1" name_re "${name}")
  set(marker "([ ]*)(//|#) \\[${name_re}\\]\n")
  if(NOT text MATCHES "(^|\n)${marker}(.*\n)?[ ]*(//|#) \\[${name_re}\\]\n")
    message(FATAL_ERROR "${page}: ${path} has no two lines [${name}]")
  endif()
  set(indent "${CMAKE_MATCH_2}")
  set(region "${CMAKE_MATCH_4}")
  if(region MATCHES "(^|\n)[ ]*(//|#) \\[${name_re}\\]\n")
    message(FATAL_ERROR "${page}: ${path} has more than two lines [${name}]")
  endif()
  if(NOT indent STREQUAL "")
    string(REGEX REPLACE "(^|\n)${indent}" "\\1" region "${region}")
  endif()
  set(${out} "${region}" PARENT_SCOPE)
endfunction()

file(GLOB pages RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/README.md"
     "${SOURCE_DIR}/docs/*.md")
set(blocks 0)
foreach(page IN LISTS pages)
  file(READ "${SOURCE_DIR}/${page}" rest)
  while(TRUE)
    string(FIND "${rest}" "<!-- from " at)
    if(at EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${rest}" ${at} -1 rest)
    if(NOT rest MATCHES "^<!-- from ([^ \n]+)( ([^ \n]+))? -->\n```[a-z]*\n")
      string(REGEX MATCH "^[^\n]*" line "${rest}")
      message(FATAL_ERROR "${page}: \"${line}\" is not right above a fenced "
                          "block, or names no file")
    endif()
    set(path "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_3}")
    string(LENGTH "${CMAKE_MATCH_0}" head)
    string(SUBSTRING "${rest}" ${head} -1 rest)
    string(FIND "${rest}" "```\n" end)
    if(end EQUAL -1)
      message(FATAL_ERROR "${page}: the block from ${path} never ends")
    endif()
    string(SUBSTRING "${rest}" 0 ${end} shown)
    string(SUBSTRING "${rest}" ${end} -1 rest)
    read_source("${path}" "${name}" source)
    if(NOT shown STREQUAL source)
      message(FATAL_ERROR "${page}: the block from ${path} [${name}] shows:\n"
                          "${shown}\nbut the source holds:\n${source}")
    endif()
    math(EXPR blocks "${blocks} + 1")
    string(STRIP "${path} ${name}" what)
    message(STATUS "${page}: ${what} as it is")
  endwhile()
endforeach()
if(blocks EQUAL 0)
  message(FATAL_ERROR "no page shows a block taken from a source")
endif()

file(READ "${SOURCE_DIR}/docs/library.md" library)
file(GLOB examples RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/examples/*.cpp")
if(NOT examples)
  message(FATAL_ERROR "no examples in ${SOURCE_DIR}/examples")
endif()
foreach(example IN LISTS examples)
  string(FIND "${library}" "`${example}`" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "docs/library.md does not name ${example}")
  endif()
endforeach()
message(STATUS "${blocks} blocks as their sources hold them; every example "
               "named in docs/library.md")
