// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: bench/stdout_to_null.h
// -----------------------------------------------------------------------------
//
// This header defines `StdoutToNull`, which points standard output at
// /dev/null for as long as it lives. The benchmarks measure what writing the
// listing costs, system calls included, without a terminal's cost, and still
// print their own report afterwards.

#ifndef BENCH_STDOUT_TO_NULL_H_
#define BENCH_STDOUT_TO_NULL_H_

namespace tree_bench {

// StdoutToNull
//
// Redirects the descriptor, so that `std::cout`, stdio and a plain write(2)
// all reach /dev/null alike, and flushes both streams on the way in and out,
// so that no byte changes side.
class StdoutToNull {
 public:
  StdoutToNull();
  StdoutToNull(const StdoutToNull&) = delete;
  StdoutToNull& operator=(const StdoutToNull&) = delete;
  StdoutToNull(StdoutToNull&&) = delete;
  StdoutToNull& operator=(StdoutToNull&&) = delete;
  ~StdoutToNull();

 private:
  int saved_;
};

}  // namespace tree_bench

#endif  // BENCH_STDOUT_TO_NULL_H_
