// SPDX-License-Identifier: MIT
#include "pause/posix/single_key_mode.h"

#include <termios.h>

namespace console_pause {

void SingleKeyMode::enter() {
  if (active_ || ::tcgetattr(fd_, &saved_) != 0) {
    return;
  }
  termios single = saved_;
  single.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  single.c_cc[VMIN] = 1;
  single.c_cc[VTIME] = 0;
  active_ = ::tcsetattr(fd_, TCSANOW, &single) == 0;
}

void SingleKeyMode::restore() {
  if (active_) {
    static_cast<void>(::tcsetattr(fd_, TCSAFLUSH, &saved_));
    active_ = false;
  }
}

}  // namespace console_pause
