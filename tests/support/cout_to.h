// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tests/support/cout_to.h
// -----------------------------------------------------------------------------
//
// This header defines `CoutTo`, which points `std::cout` at a stream buffer of
// the test's own for as long as it lives: for tests that check what a listing
// writes with a buffer made for the purpose, where `CoutCapture`'s recording
// buffer would not do.

#ifndef TESTS_SUPPORT_COUT_TO_H_
#define TESTS_SUPPORT_COUT_TO_H_

#include <streambuf>

namespace tree_test {

// CoutTo
//
// When it goes, it puts the original buffer back and clears the stream's
// error state, so that a failure one test provoked does not leak into the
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

}  // namespace tree_test

#endif  // TESTS_SUPPORT_COUT_TO_H_
