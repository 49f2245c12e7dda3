// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tests/support/watchdog.h
// -----------------------------------------------------------------------------
//
// This header defines `Watchdog`, the bound of a test's child process that
// GoogleTest waits for without one (a death test's) or that may block where
// no deadline of its own reaches: once the limit has passed, it ends the
// process with a status and a report of its own, so that the test fails with
// that report instead of hanging.
//
// Example:
//
//   const Watchdog watchdog(60s, "the child never ended", 5);

#ifndef TESTS_SUPPORT_WATCHDOG_H_
#define TESTS_SUPPORT_WATCHDOG_H_

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tree_test {

// Watchdog
//
// Watches on a thread of its own from when it is made until it goes: going
// first, it ends that thread and leaves the process as it was. A plain thread
// and a flag, not std::jthread, which not every standard library the tests
// build with has.
class Watchdog {
 public:
  Watchdog(std::chrono::milliseconds limit, std::string report, int status);
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  Watchdog(Watchdog&&) = delete;
  Watchdog& operator=(Watchdog&&) = delete;
  ~Watchdog();

 private:
  std::mutex mutex_;
  std::condition_variable goneChanged_;
  bool gone_ = false;
  std::string report_;
  std::thread thread_;  // Last: it starts once the rest is in place.
};

}  // namespace tree_test

#endif  // TESTS_SUPPORT_WATCHDOG_H_
