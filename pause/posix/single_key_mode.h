// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: pause/posix/single_key_mode.h
// -----------------------------------------------------------------------------
//
// This header defines `console_pause::SingleKeyMode`, the terminal settings
// under which the key-press wait reads one key at a time (see console_pause.h).
// POSIX only.

#ifndef PAUSE_POSIX_SINGLE_KEY_MODE_H_
#define PAUSE_POSIX_SINGLE_KEY_MODE_H_

#include <termios.h>

namespace console_pause {

// SingleKeyMode
//
// Switches a terminal to no line editing and no echo, and back. The keys that
// raise signals keep doing so. A read returns as soon as one byte has come
// (VMIN 1, VTIME 0): the wait reads only once its sleep has said input is
// there, so that never blocks it, and should the program be killed in this
// mode, a shell's next read of the terminal still waits for input rather than
// finding its end at once.
class SingleKeyMode {
 public:
  explicit SingleKeyMode(int fd) : fd_(fd) {}
  SingleKeyMode(const SingleKeyMode&) = delete;
  SingleKeyMode& operator=(const SingleKeyMode&) = delete;
  SingleKeyMode(SingleKeyMode&&) = delete;
  SingleKeyMode& operator=(SingleKeyMode&&) = delete;
  ~SingleKeyMode() { restore(); }

  // Saves the settings in force now, then switches. Does nothing if the
  // terminal is in single-key mode already or cannot be switched.
  void enter();

  // Puts the saved settings back without waiting for the output to drain,
  // then, if the program is still the terminal's foreground job (or the
  // terminal has none), discards input that has not been read, so that none
  // of what followed the key is left for the shell.
  void restore();

  // Puts the saved settings back and leaves the input where it is: for a
  // program that is not, or no longer, the terminal's foreground job, whose
  // pending input is the shell's.
  void undo();

  [[nodiscard]] bool active() const { return active_; }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace console_pause

#endif  // PAUSE_POSIX_SINGLE_KEY_MODE_H_
