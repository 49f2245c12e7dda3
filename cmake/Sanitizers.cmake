# SPDX-License-Identifier: MIT
# Included by CMakeLists.txt at configure time.
# tree::sanitizers (tree_demo_sanitizers): an INTERFACE target that, with
# TREE_SANITIZE on, builds and links every target of the project under
# AddressSanitizer and UndefinedBehaviorSanitizer. Nothing is recovered from:
# the first report ends the process, so a test that provokes one fails.
#
# TREE_BUILD_FUZZERS implies the same sanitizers and adds libFuzzer's coverage
# instrumentation, so that the fuzzer sees into the library it exercises.

add_library(tree_demo_sanitizers INTERFACE)
add_library(tree::sanitizers ALIAS tree_demo_sanitizers)

if(TREE_SANITIZE OR TREE_BUILD_FUZZERS)
  if(TREE_BUILD_FUZZERS AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TREE_BUILD_FUZZERS needs clang++")
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "TREE_SANITIZE needs g++ or clang++")
  endif()
  set(_tree_sanitizer_flags -fsanitize=address,undefined
                            -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(
    tree_demo_sanitizers
    INTERFACE ${_tree_sanitizer_flags}
              $<$<BOOL:${TREE_BUILD_FUZZERS}>:-fsanitize=fuzzer-no-link>)
  target_link_options(tree_demo_sanitizers INTERFACE ${_tree_sanitizer_flags})
  unset(_tree_sanitizer_flags)
endif()
