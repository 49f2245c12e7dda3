// SPDX-License-Identifier: MIT
#include "tests/support/deadline.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace tree_test {

using std::chrono_literals::operator""ms;

Deadline::Deadline(std::chrono::milliseconds limit)
    : at_(std::chrono::steady_clock::now() + limit) {}

bool Deadline::passed() const {
  return std::chrono::steady_clock::now() >= at_;
}

std::chrono::milliseconds Deadline::left(std::chrono::milliseconds most) const {
  // Rounds up, so that 0.3 ms left counts as 1 ms: a caller that waits this long does not spin on
  // zero just before the deadline.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      at_ - std::chrono::steady_clock::now());
  // Past the deadline the difference is negative and becomes 0; `most` must not be negative
  // itself.
  return std::clamp(left, 0ms, most);
}

bool Deadline::until(const std::function<bool()>& done) const {
  while (!passed()) {
    if (done()) {
      return true;
    }
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

}  // namespace tree_test
