// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: harness/cout_to.h
// -----------------------------------------------------------------------------
//
// This header defines `CoutTo`, which points `std::cout` at another stream
// buffer for as long as it lives. The tests use it to hold a listing against
// a buffer made for the purpose, where a plain recording would not do; the
// benchmarks, to drop the listing or keep it in memory.

#ifndef HARNESS_COUT_TO_H_
#define HARNESS_COUT_TO_H_

#include <streambuf>

namespace tree_harness {

// CoutTo
//
// When it goes, it puts the original buffer back and clears the stream's
// error state, so that a failure one use provoked does not leak into the
// next.
class CoutTo {
 public:
  explicit CoutTo(std::streambuf& buffer);
  CoutTo(const CoutTo&) = delete;
  CoutTo& operator=(const CoutTo&) = delete;
  CoutTo(CoutTo&&) = delete;
  CoutTo& operator=(CoutTo&&) = delete;
  ~CoutTo();

 private:
  std::streambuf* saved_;
};

}  // namespace tree_harness

#endif  // HARNESS_COUT_TO_H_
