// SPDX-License-Identifier: MIT
#include "tests/support/cout_capture.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tree_test {

std::vector<std::size_t> CoutCapture::lineEnds() const {
  const std::string written = text();
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\n') {
      ends.push_back(i + 1);
    }
  }
  return ends;
}

CoutCapture::RecordingBuffer::int_type CoutCapture::RecordingBuffer::overflow(
    int_type ch) {
  const int_type result = std::stringbuf::overflow(ch);
  writes_.push_back(length());
  return result;
}

std::streamsize CoutCapture::RecordingBuffer::xsputn(const char_type* s,
                                                     std::streamsize count) {
  // The string buffer's own xsputn may call overflow as it grows; only the
  // whole write counts as one.
  const std::size_t before = writes_.size();
  const std::streamsize written = std::stringbuf::xsputn(s, count);
  writes_.resize(before);
  writes_.push_back(length());
  return written;
}

int CoutCapture::RecordingBuffer::sync() {
  flushes_.push_back(length());
  return 0;
}

}  // namespace tree_test
