// SPDX-License-Identifier: MIT
#include "tests/support/watchdog.h"

#include <chrono>
#include <mutex>
#include <stop_token>
#include <string>
#include <utility>

#include "tests/support/exit_with.h"

namespace tree_test {

Watchdog::Watchdog(std::chrono::milliseconds limit, std::string report,
                   int status)
    : report_(std::move(report)),
      thread_([this, limit, status](const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        // Nothing but the stop that the destructor asks for wakes it early.
        if (!woken_.wait_for(lock, stop, limit,
                             [&stop] { return stop.stop_requested(); })) {
          exitWith(status, report_);
        }
      }) {}

}  // namespace tree_test
