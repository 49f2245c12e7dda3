// SPDX-License-Identifier: MIT
#include "tests/tree/heap_blocks.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// The replacements sit in a file of their own so that no caller sees into
// them: g++ that inlines a delete where a block from new is given back sees
// free() meet new and warns of a mismatch, which the replacement of both
// makes none.

namespace {

// The one count of the process's heap blocks. A replaced operator new can
// reach nothing but a global, so this is one, and the only one.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<std::size_t> blocksTaken{0};

// Takes the blocks from malloc, which is all the standard library's own
// operator new does too.
void* take(std::size_t size) {
  blocksTaken.fetch_add(1, std::memory_order_relaxed);
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc)
  if (void* block = std::malloc(std::max<std::size_t>(size, 1))) {
    return block;
  }
  throw std::bad_alloc();
}

void giveBack(void* block) {
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc)
  std::free(block);
}

}  // namespace

namespace tree_test {

std::size_t heapBlocksTaken() {
  return blocksTaken.load(std::memory_order_relaxed);
}

}  // namespace tree_test

void* operator new(std::size_t size) { return take(size); }

void* operator new[](std::size_t size) { return take(size); }

void operator delete(void* block) noexcept { giveBack(block); }

void operator delete[](void* block) noexcept { giveBack(block); }

void operator delete(void* block, std::size_t /*size*/) noexcept {
  giveBack(block);
}

void operator delete[](void* block, std::size_t /*size*/) noexcept {
  giveBack(block);
}
