// SPDX-License-Identifier: MIT
#include "bench/discard_buffer.h"

#include <ios>
#include <string>

namespace tree_bench {

DiscardBuffer::int_type DiscardBuffer::overflow(int_type ch) {
  // Returning `ch` unchanged would signal failure when it is eof.
  return traits_type::not_eof(ch);
}

std::streamsize DiscardBuffer::xsputn(const char_type* /*s*/,
                                      std::streamsize count) {
  // Any smaller count would make an ostream's `write` set badbit.
  return count;
}

int DiscardBuffer::sync() { return 0; }

}  // namespace tree_bench
