// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tests/tree/heap_blocks.h
// -----------------------------------------------------------------------------
//
// A count of every heap block the program takes. Linking heap_blocks.cpp
// into a test program replaces the global operator new and delete with ones
// that count, so it belongs in a program of its own: every test in it is
// counted.

#ifndef TESTS_TREE_HEAP_BLOCKS_H_
#define TESTS_TREE_HEAP_BLOCKS_H_

#include <cstddef>

namespace tree_test {

// How many blocks operator new has handed out since the program started.
std::size_t heapBlocksTaken();

}  // namespace tree_test

#endif  // TESTS_TREE_HEAP_BLOCKS_H_
