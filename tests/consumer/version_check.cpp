// SPDX-License-Identifier: MIT
// Compiled with the consumer: <tree/version.h> gives the version of the
// library that the consumer was built with, whose parts the consumer's build
// passes in from the version it expects, and TREE_VERSION packs them as its
// header says. All of it in #if, where a consumer tests the version.

#include <tree/version.h>

#if !defined(TREE_CONSUMER_VERSION_MAJOR) || \
    !defined(TREE_CONSUMER_VERSION_MINOR) || \
    !defined(TREE_CONSUMER_VERSION_PATCH)
#error "the consumer's build names no version to expect"
#endif

#if TREE_VERSION_MAJOR != TREE_CONSUMER_VERSION_MAJOR || \
    TREE_VERSION_MINOR != TREE_CONSUMER_VERSION_MINOR || \
    TREE_VERSION_PATCH != TREE_CONSUMER_VERSION_PATCH
#error "<tree/version.h> is not the version of the library"
#endif

#if TREE_VERSION != \
    TREE_VERSION_MAJOR * 10000 + TREE_VERSION_MINOR * 100 + TREE_VERSION_PATCH
#error "TREE_VERSION is not major * 10000 + minor * 100 + patch"
#endif
