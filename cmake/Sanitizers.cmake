# tree::sanitizers: an INTERFACE target that, with TREE_SANITIZE on, builds and
# links every target of the project under AddressSanitizer and
# UndefinedBehaviorSanitizer. Nothing is recovered from: the first report ends
# the process, so a test that provokes one fails.

add_library(tree_sanitizers INTERFACE)
add_library(tree::sanitizers ALIAS tree_sanitizers)

if(TREE_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "TREE_SANITIZE needs g++ or clang++")
  endif()
  set(_tree_sanitizer_flags -fsanitize=address,undefined
                            -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(tree_sanitizers INTERFACE ${_tree_sanitizer_flags})
  target_link_options(tree_sanitizers INTERFACE ${_tree_sanitizer_flags})
  unset(_tree_sanitizer_flags)
endif()
