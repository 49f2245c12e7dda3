// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tests/support/cout_capture.h
// -----------------------------------------------------------------------------
//
// This header defines `CoutCapture`, a test helper that points `std::cout` at
// an in-memory buffer for the lifetime of the object. Besides the text, it
// records how much had been written at each flush and after each write to the
// buffer, so a test can tell that every line reached the stream's destination
// in one piece, as soon as it was written.

#ifndef TESTS_SUPPORT_COUT_CAPTURE_H_
#define TESTS_SUPPORT_COUT_CAPTURE_H_

#include <cstddef>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "harness/cout_to.h"

namespace tree_test {

// CoutCapture
//
// Redirects `std::cout` while it lives, through `tree_harness::CoutTo`. When
// it goes, the original buffer is back and the stream's error state is
// cleared, so neither one test's output nor a failure it provoked leaks into
// another test.
class CoutCapture {
 public:
  CoutCapture() = default;
  CoutCapture(const CoutCapture&) = delete;
  CoutCapture& operator=(const CoutCapture&) = delete;
  CoutCapture(CoutCapture&&) = delete;
  CoutCapture& operator=(CoutCapture&&) = delete;
  ~CoutCapture() = default;

  // Everything written to `std::cout` so far.
  [[nodiscard]] std::string text() const { return buffer_.str(); }

  // The offsets just past each newline in `text()`: where the flushes must
  // fall if every line is flushed as it is written, and nowhere else.
  [[nodiscard]] std::vector<std::size_t> lineEnds() const;

  // The length of `text()` at each flush, in order.
  [[nodiscard]] const std::vector<std::size_t>& flushes() const {
    return buffer_.flushes();
  }

  // The length of `text()` after each write that the stream handed to its
  // buffer, in order: one entry per line when every line is written whole.
  [[nodiscard]] const std::vector<std::size_t>& writes() const {
    return buffer_.writes();
  }

 private:
  // Keeps what is written, like any string buffer, and notes the length of
  // the text whenever the stream writes to it or flushes it.
  class RecordingBuffer final : public std::stringbuf {
   public:
    [[nodiscard]] const std::vector<std::size_t>& flushes() const {
      return flushes_;
    }
    [[nodiscard]] const std::vector<std::size_t>& writes() const {
      return writes_;
    }

   protected:
    int sync() override;
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char_type* s, std::streamsize count) override;

   private:
    // How much has been written: the buffer only ever appends, so that is
    // how far the put area has moved, read without copying the text.
    [[nodiscard]] std::size_t length() const {
      return static_cast<std::size_t>(pptr() - pbase());
    }

    std::vector<std::size_t> flushes_;
    std::vector<std::size_t> writes_;
  };

  RecordingBuffer buffer_;
  // Declared after the buffer, so that `std::cout` lets go of it first.
  tree_harness::CoutTo redirect_{buffer_};
};

}  // namespace tree_test

#endif  // TESTS_SUPPORT_COUT_CAPTURE_H_
