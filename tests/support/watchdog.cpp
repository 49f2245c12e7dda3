// SPDX-License-Identifier: MIT
#include "tests/support/watchdog.h"

#include <chrono>
#include <mutex>
#include <string>
#include <utility>

#include "tests/support/exit_with.h"

namespace tree_test {

Watchdog::Watchdog(std::chrono::milliseconds limit, std::string report,
                   int status)
    : report_(std::move(report)), thread_([this, limit, status] {
        std::unique_lock lock(mutex_);
        // The predicate is checked before sleeping and after each wakeup, so a destructor that
        // gets in first is not missed and a spurious wakeup ends nothing.
        if (!goneChanged_.wait_for(lock, limit, [this] { return gone_; })) {
          exitWith(status, report_);
        }
      }) {}

Watchdog::~Watchdog() {
  {
    const std::lock_guard lock(mutex_);
    gone_ = true;
  }
  goneChanged_.notify_one();
  // The thread uses the members, so it must finish before they go.
  thread_.join();
}

}  // namespace tree_test
