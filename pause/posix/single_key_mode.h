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

#include <sys/types.h>
#include <termios.h>

namespace console_pause {

// SingleKeyMode
//
// Switches a terminal to no line editing and no echo, and back. The keys that
// raise signals keep doing so. A read returns as soon as one byte has come
// (VMIN 1, VTIME 0): the wait reads only once its sleep has said input is
// there, and non-blocking, so that never blocks it; and should the program
// be killed in this mode, a shell's next read of the terminal still waits
// for input rather than finding its end at once.
//
// It undoes only its own change, and only while it is still there: the
// settings found are put back only where the terminal still holds those that
// the switch set. Settings that something else (a shell, another program)
// has set since are that one's, and are left alone.
class SingleKeyMode {
 public:
  explicit SingleKeyMode(int fd);
  SingleKeyMode(const SingleKeyMode&) = delete;
  SingleKeyMode& operator=(const SingleKeyMode&) = delete;
  SingleKeyMode(SingleKeyMode&&) = delete;
  SingleKeyMode& operator=(SingleKeyMode&&) = delete;
  ~SingleKeyMode() { restore(); }

  // Switches unless the terminal holds the single-key settings of the last
  // switch still, saving the settings in force first: those are what the
  // switch is undone to. Does nothing if the terminal cannot be switched.
  void enter();

  // Puts the saved settings back, where the terminal still holds those of
  // the switch, without waiting for the output to drain; then, if the
  // program is still the terminal's foreground job (or the terminal has
  // none), discards input that has not been read, so that none of what
  // followed the key is left for the shell.
  void restore();

  // Puts the saved settings back, where the terminal still holds those of
  // the switch, and leaves the input where it is: for a program that is not,
  // or no longer, the terminal's foreground job, whose pending input is the
  // shell's.
  void undo();

  // Whether the terminal holds the settings that the last switch set.
  [[nodiscard]] bool active() const;

 private:
  // Puts the saved settings back where the terminal still holds those of the
  // switch, and forgets the switch either way.
  void putBack();

  int fd_;
  // The program's process group, which never changes while it runs: taken
  // once, so that nothing stands between the look at the terminal's
  // foreground group and the flush that depends on it.
  pid_t group_;
  termios saved_{};
  termios set_{};  // As the terminal reported them after the switch.
  bool switched_ = false;
};

}  // namespace console_pause

#endif  // PAUSE_POSIX_SINGLE_KEY_MODE_H_
