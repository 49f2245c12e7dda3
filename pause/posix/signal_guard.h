// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: pause/posix/signal_guard.h
// -----------------------------------------------------------------------------
//
// This header defines `console_pause::SignalGuard`, which holds back the
// signals that would end or stop the program while the key-press wait has the
// terminal in single-key mode, so that the wait can put the terminal's settings
// back before any of them takes effect (see console_pause.h). POSIX only.
//
// The guarded signals are every one that the program can catch and whose
// default action ends or stops it, taken from the platform rather than from a
// list: on Linux HUP INT QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 PIPE ALRM
// TERM STKFLT XCPU XFSZ VTALRM PROF IO PWR SYS, the real-time signals, and the
// stops TSTP, TTIN and TTOU.

#ifndef PAUSE_POSIX_SIGNAL_GUARD_H_
#define PAUSE_POSIX_SIGNAL_GUARD_H_

// sigset_t and struct sigaction are POSIX, declared here and not in <csignal>.
#include <signal.h>  // NOLINT(modernize-deprecated-headers)

#include <optional>
#include <vector>

namespace console_pause {

// SignalGuard
//
// While it lives, each guarded signal is blocked everywhere except in the
// wait's sleep (`sleepMask`), and a handler that only notes it replaces the
// default action; SIGCONT is noted too. A signal the caller left ignored stays
// ignored, and one the caller blocked stays blocked throughout. What was
// noted is acted on by the caller, through `takeCaught`, `endBy` and
// `stopBy`, each time with the dispositions and the mask that the guard found.
// Everything is put back as found when the guard goes.
class SignalGuard {
 public:
  SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;
  SignalGuard(SignalGuard&&) = delete;
  SignalGuard& operator=(SignalGuard&&) = delete;
  ~SignalGuard();

  // Whether `sig` stops the program by default rather than ending it.
  [[nodiscard]] static bool stops(int sig);

  // The mask to sleep with: the caller's own, in which the guarded signals
  // are open unless the caller had blocked them.
  [[nodiscard]] const sigset_t& sleepMask() const { return callerMask_; }

  // A guarded signal noted since it was last taken, if any. When several are,
  // one that ends the program comes before any stop, and among each kind the
  // lowest number first: ending is what the sender of both wants in the end.
  [[nodiscard]] std::optional<int> takeCaught();

  // Lets `sig` act as it would have without the guard: with every
  // disposition and the mask as found, `sig` is raised. Returns only if that
  // disposition lets the program live.
  void endBy(int sig);

  // Stops the program by the stop signal `sig` as it would have stopped
  // without the guard, and returns once it has been continued, catching
  // again. While it is stopped, no guarded signal is blocked or caught, so
  // any that arrives acts at once, or as soon as the program continues.
  // Returns false if it was not stopped after all (an orphaned process group,
  // whose stops the system discards).
  bool stopBy(int sig);

  // Stops the program's process group as a read of the terminal from the
  // background would (SIGTTIN), in the same way as `stopBy`. Returns false,
  // without stopping, where that read would not stop it: SIGTTIN ignored or
  // blocked, or an orphaned process group.
  bool stopAsBackgroundReader();

 private:
  struct Guarded {
    int sig;
    struct sigaction found;
  };

  // Puts back the dispositions and mask found, SIGCONT's noting handler
  // apart; `resume` takes the guarded signals over again.
  void suspend();
  void resume();
  [[nodiscard]] const Guarded* find(int sig) const;

  std::vector<Guarded> guarded_;
  struct sigaction foundContinue_ {};
  sigset_t blocked_{};  // Every guarded signal.
  sigset_t callerMask_{};
};

}  // namespace console_pause

#endif  // PAUSE_POSIX_SIGNAL_GUARD_H_
