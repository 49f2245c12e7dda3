// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: bench/discard_buffer.h
// -----------------------------------------------------------------------------
//
// This header defines `DiscardBuffer`, a stream buffer that accepts and drops
// everything written to it. Pointing `std::cout` at one measures what the
// listing itself costs, with no device behind the stream.

#ifndef BENCH_DISCARD_BUFFER_H_
#define BENCH_DISCARD_BUFFER_H_

#include <ios>
#include <streambuf>

namespace tree_bench {

// DiscardBuffer
//
// Reports every write and every flush as successful, so the stream never
// enters a failed state and the caller runs its normal path.
class DiscardBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char_type* s, std::streamsize count) override;
  int sync() override;
};

}  // namespace tree_bench

#endif  // BENCH_DISCARD_BUFFER_H_
