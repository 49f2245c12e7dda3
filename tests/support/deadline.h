// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tests/support/deadline.h
// -----------------------------------------------------------------------------
//
// This header defines `Deadline`, the one way the program's tests wait for
// something with a limit: a point in time, how much of the limit is left, and
// a poll of a condition until it holds or the time is up.
//
// Example:
//
//   const Deadline deadline(20s);
//   while (!done() && !deadline.passed()) { read(deadline.left(50ms)); }
//   Deadline(20s).until([&] { return session.asleep(); });

#ifndef TESTS_SUPPORT_DEADLINE_H_
#define TESTS_SUPPORT_DEADLINE_H_

#include <chrono>
#include <functional>

namespace tree_test {

// Deadline
//
// Fixed when made; copies share the same point in time.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds limit);

  [[nodiscard]] bool passed() const;

  // The time left, never less than zero and never more than `most`.
  [[nodiscard]] std::chrono::milliseconds left(
      std::chrono::milliseconds most = std::chrono::milliseconds::max()) const;

  // Checks `done` every millisecond until it holds, and returns true, or the
  // deadline passes, and returns false. `done` is checked once more at the
  // end, so a deadline that has passed still sees a condition that holds.
  [[nodiscard]] bool until(const std::function<bool()>& done) const;

 private:
  std::chrono::steady_clock::time_point at_;
};

}  // namespace tree_test

#endif  // TESTS_SUPPORT_DEADLINE_H_
