# SPDX-License-Identifier: MIT
# Included by CMakeLists.txt at configure time.
# tree::warnings (tree_demo_warnings): an INTERFACE target carrying the
# project's warning set. Every target of the project links it, so no flag is
# set globally and a consumer of the library is never handed these flags.

add_library(tree_demo_warnings INTERFACE)
add_library(tree::warnings ALIAS tree_demo_warnings)

set(_tree_common_warnings
    -Wall
    -Wextra
    -Wpedantic
    -Wshadow
    -Wnon-virtual-dtor
    -Wold-style-cast
    -Wcast-align
    -Wunused
    -Woverloaded-virtual
    -Wconversion
    -Wsign-conversion
    -Wnull-dereference
    -Wdouble-promotion
    -Wformat=2
    -Wimplicit-fallthrough)
set(_tree_gcc_warnings -Wsuggest-override -Wduplicated-cond -Wlogical-op)

target_compile_options(
  tree_demo_warnings
  INTERFACE
    $<$<CXX_COMPILER_ID:GNU>:${_tree_common_warnings};${_tree_gcc_warnings}>
    $<$<CXX_COMPILER_ID:Clang,AppleClang>:${_tree_common_warnings}>
    $<$<CXX_COMPILER_ID:MSVC>:/W4;/permissive->)

if(TREE_WARNINGS_AS_ERRORS)
  target_compile_options(
    tree_demo_warnings
    INTERFACE $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-Werror>
              $<$<CXX_COMPILER_ID:MSVC>:/WX>)
endif()

unset(_tree_common_warnings)
unset(_tree_gcc_warnings)
