// SPDX-License-Identifier: MIT
#include "pause/posix/single_key_mode.h"

#include <termios.h>
#include <unistd.h>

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

void SingleKeyMode::undo() {
  if (active_) {
    static_cast<void>(::tcsetattr(fd_, TCSANOW, &saved_));
    active_ = false;
  }
}

void SingleKeyMode::restore() {
  if (active_) {
    // At once, not after the output has drained (TCSADRAIN, TCSAFLUSH): a
    // terminal whose output is stopped would hold the restore, and with it
    // the signal that is on its way to end the program. Input that came
    // before the flush is discarded all the same, but only while the program
    // is the terminal's foreground job: once another group has the terminal,
    // what is typed is that group's.
    static_cast<void>(::tcsetattr(fd_, TCSANOW, &saved_));
    const pid_t foreground = ::tcgetpgrp(fd_);
    if (foreground <= 0 || foreground == ::getpgrp()) {
      static_cast<void>(::tcflush(fd_, TCIFLUSH));
    }
    active_ = false;
  }
}

}  // namespace console_pause
