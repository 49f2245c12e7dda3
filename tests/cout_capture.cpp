/*
 * Swaps an in-memory buffer into `std::cout` for an object's lifetime, noting the text length at
 * each flush to compare with the line ends.
 */
#include "tests/cout_capture.h"

#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

namespace tree_test {

CoutCapture::CoutCapture() : saved_(std::cout.rdbuf(&buffer_)) {}

CoutCapture::~CoutCapture() {
  // The body runs before the members are destroyed, so `std::cout` lets go of `buffer_` while it
  // still exists.
  std::cout.rdbuf(saved_);
  std::cout.clear();
}

std::vector<std::size_t> CoutCapture::lineEnds() const {
  const std::string written = text();
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\n') {
      // Just past the newline: "a\nbc\n" gives 2 and 5.
      ends.push_back(i + 1);
    }
  }
  return ends;
}

int CoutCapture::RecordingBuffer::sync() {
  flushes_.push_back(view().size());
  // Zero means success; -1 would make `std::cout` set badbit on a flush.
  return 0;
}

}  // namespace tree_test
