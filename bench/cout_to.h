// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: bench/cout_to.h
// -----------------------------------------------------------------------------
//
// This header defines `CoutTo`, which points `std::cout` at another stream
// buffer for as long as it lives: the benchmarks use it to drop the listing,
// or to keep it in memory.

#ifndef BENCH_COUT_TO_H_
#define BENCH_COUT_TO_H_

#include <iostream>
#include <streambuf>

namespace tree_bench {

// CoutTo
//
// Puts the stream's own buffer back when it goes.
class CoutTo {
 public:
  explicit CoutTo(std::streambuf& buffer) : saved_(std::cout.rdbuf(&buffer)) {}
  CoutTo(const CoutTo&) = delete;
  CoutTo& operator=(const CoutTo&) = delete;
  CoutTo(CoutTo&&) = delete;
  CoutTo& operator=(CoutTo&&) = delete;
  ~CoutTo() { std::cout.rdbuf(saved_); }

 private:
  std::streambuf* saved_;
};

}  // namespace tree_bench

#endif  // BENCH_COUT_TO_H_
