// SPDX-License-Identifier: MIT
#include "pause/posix/single_key_mode.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace console_pause {
namespace {

// Whether two sets of settings are the same in everything a program sets.
bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) &&
         ::cfgetispeed(&a) == ::cfgetispeed(&b) &&
         ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

}  // namespace

SingleKeyMode::SingleKeyMode(int fd) : fd_(fd), group_(::getpgrp()) {}

bool SingleKeyMode::active() const {
  termios now{};
  return switched_ && ::tcgetattr(fd_, &now) == 0 && sameSettings(now, set_);
}

void SingleKeyMode::enter() {
  if (active()) {
    return;
  }
  // Whatever the terminal holds now is what the program found: settings
  // that a shell put back while the program was stopped where it could not
  // put its own back first (SIGSTOP) are the ones to return to.
  switched_ = false;
  termios found{};
  if (::tcgetattr(fd_, &found) != 0) {
    return;
  }
  termios single = found;
  single.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  single.c_cc[VMIN] = 1;
  single.c_cc[VTIME] = 0;
  // What the terminal reports afterwards is what it holds, which a later look
  // compares with: it may keep a setting it cannot take as asked.
  if (::tcsetattr(fd_, TCSANOW, &single) != 0) {
    return;
  }
  if (::tcgetattr(fd_, &set_) != 0) {
    set_ = single;
  }
  saved_ = found;
  switched_ = true;
}

void SingleKeyMode::putBack() {
  if (active()) {
    static_cast<void>(::tcsetattr(fd_, TCSANOW, &saved_));
  }
  switched_ = false;
}

void SingleKeyMode::undo() { putBack(); }

void SingleKeyMode::restore() {
  if (!switched_) {
    return;
  }
  // At once, not after the output has drained (TCSADRAIN, TCSAFLUSH): a
  // terminal whose output is stopped would hold the restore, and with it
  // the signal that is on its way to end the program.
  putBack();
  // Input that came before the flush is discarded, but only while the
  // program is the terminal's foreground job: once another group has the
  // terminal, what is typed is that group's. The look and the flush are
  // two calls, back to back, with nothing between them; there is no call
  // that flushes only for the foreground.
  const pid_t foreground = ::tcgetpgrp(fd_);
  if (foreground <= 0 || foreground == group_) {
    static_cast<void>(::tcflush(fd_, TCIFLUSH));
  }
}

}  // namespace console_pause
