// SPDX-License-Identifier: MIT
// Compiled with the consumer, however it brought the library in: what the
// library puts on a consumer's include path is its public headers and nothing
// else. Were the project's root or its source folders there, a consumer's
// own header of the same relative path could be shadowed by one of them.

#include <tree/component.h>
#include <tree/directory.h>
#include <tree/file.h>

#if __has_include(<tree/listing_line.h>) || __has_include(<listing_line.h>) || \
    __has_include(<tree/src/listing_line.h>) || __has_include(<src/file.cpp>)
#error "the library's internal sources are on the consumer's include path"
#endif

#if __has_include(<pause/console_pause.h>) || \
    __has_include(<console_pause.h>) || __has_include(<app/main.cpp>) ||   \
    __has_include(<tests/support/pipe.h>) ||                               \
    __has_include(<include/tree/file.h>) || __has_include(<bench/tree_shapes.h>)
#error "the project's other folders are on the consumer's include path"
#endif
