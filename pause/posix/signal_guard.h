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
// list (console_pause.h names them).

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
// default action; SIGCONT is held back and noted too, only so that a continue
// wakes the sleep, even one that came before it. A signal the caller left
// ignored stays ignored, and one the caller blocked stays blocked throughout.
// What was noted is acted on by the caller, through `takeCaught`, `endBy` and
// `stopBy`, each time with the dispositions and the mask that the guard found.
// Everything is put back as found when the guard goes; a signal that ends the
// program and is pending then acts before any stop pending with it.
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
  // disposition as found, `sig` is sent to this process alone, while the
  // stops are still held so that none pending with it can act first. Where
  // other signals that end the program are pending with it, the system picks
  // among them, as it does for a program without the guard. Returns only if
  // that disposition lets the program live.
  void endBy(int sig);

  // Stops the program by the stop signal `sig` as it would have stopped
  // without the guard, and returns once it has been continued, catching
  // again. Stops noted or pending with it make one stop, as the system makes
  // of them, so that one continue is enough. While it is stopped, no guarded
  // signal is blocked or caught, so any that arrives acts at once, or as soon
  // as the program continues. Where the system discards the stop (an orphaned
  // process group), it returns at once.
  void stopBy(int sig);

  // Reads nothing from the terminal `fd` with the dispositions and the mask
  // as found, so that the system itself decides, in one step, whether the
  // program reads from the background: if so, it stops the whole process
  // group (SIGTTIN), and this returns once the program has been continued.
  // Returns false where that read is refused instead (SIGTTIN ignored or
  // blocked, an orphaned process group): the program cannot wait its turn.
  // A terminal that has been hung up reads as ended, and this returns true:
  // the next look finds no job control there, and the read ends the wait.
  bool stopAsBackgroundReader(int fd);

 private:
  struct Guarded {
    int sig;
    struct sigaction found;
  };

  // Puts back the dispositions found, SIGCONT's noting handler apart.
  void restoreDispositions();
  // Sets the caller's mask with the stops still held, so that a pending
  // signal that ends the program acts before any pending stop can.
  void holdOnlyStops() const;
  // Puts back the dispositions and the mask found, by way of
  // `holdOnlyStops`. `resume` takes the guarded signals over again.
  void suspend();
  void resume();
  // Clears what was noted of the stops.
  void forgetStops();

  std::vector<Guarded> guarded_;
  struct sigaction foundContinue_ {};
  sigset_t blocked_{};  // Every guarded signal, and SIGCONT.
  sigset_t callerMask_{};
};

}  // namespace console_pause

#endif  // PAUSE_POSIX_SIGNAL_GUARD_H_
