// SPDX-License-Identifier: MIT
#include "pause/posix/signal_guard.h"

#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <optional>

namespace console_pause {
namespace {

// One flag for each signal number, set by the handler. A signal handler can
// reach nothing but data like this, so it is the one datum of the program
// that outlives a call. The handler only stores to it, and the guarded signals
// are blocked everywhere but in the wait's sleep, so their flags are never
// written while they are read. SIGCONT's is set too but never read: its
// handler is there only so that a continue interrupts the background read.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::array<volatile std::sig_atomic_t, NSIG> noted{};

}  // namespace

// The handler: a plain store to the flag, nothing else. C linkage, as the
// system calls it, and internal, as no other file has any business with it.
extern "C" {
static void noteSignal(int sig) {
  // The bound is checked here; a checked access (at) could throw, which a
  // signal handler must never do.
  if (sig > 0 && sig < NSIG) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
    noted[static_cast<std::size_t>(sig)] = 1;
  }
}
}

namespace {

// Whether the program can catch `sig` and its default action ends or stops
// the program; the rest (ignore, continue) need no guarding.
bool endsOrStopsByDefault(int sig) {
  switch (sig) {
    case SIGKILL:
    case SIGSTOP:
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
    case SIGWINCH:
#ifdef SIGINFO
    case SIGINFO:
#endif
#if defined(SIGIO) && !defined(__linux__)
    case SIGIO:  // Ignored by default on the BSDs and macOS.
#endif
      return false;
    default:
      return true;
  }
}

bool ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Clears the flag of `sig`, one of the signals asked after in the guard's
// constructor and so a valid number, and returns whether it was set.
bool takeNoted(int sig) {
  volatile std::sig_atomic_t& flag = noted.at(static_cast<std::size_t>(sig));
  const bool was = flag != 0;
  flag = 0;
  return was;
}

}  // namespace

SignalGuard::SignalGuard() {
  sigemptyset(&blocked_);
  for (int sig = 1; sig < NSIG; ++sig) {
    Guarded entry{sig, {}};
    // The C library keeps a few numbers for itself (on Linux the two below
    // SIGRTMIN); asking after them fails, and they are left alone.
    if (endsOrStopsByDefault(sig) &&
        ::sigaction(sig, nullptr, &entry.found) == 0) {
      guarded_.push_back(entry);
      sigaddset(&blocked_, sig);
    }
  }
  // A continue is held back with them, so that one that comes while the
  // program is awake, after it last looked where it stands and before it
  // sleeps, still wakes the sleep: its noting is what ends the sleep, and
  // the program then looks again. The continue itself happens all the same.
  sigaddset(&blocked_, SIGCONT);
  ::sigprocmask(SIG_BLOCK, &blocked_, &callerMask_);
  for (auto& flag : noted) {
    flag = 0;
  }
  struct sigaction noteContinue {};
  noteContinue.sa_handler = noteSignal;
  noteContinue.sa_mask = blocked_;
  ::sigaction(SIGCONT, &noteContinue, &foundContinue_);
  resume();
}

SignalGuard::~SignalGuard() {
  suspend();
  ::sigaction(SIGCONT, &foundContinue_, nullptr);
}

bool SignalGuard::stops(int sig) {
  return sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU;
}

std::optional<int> SignalGuard::takeCaught() {
  for (const bool stopping : {false, true}) {
    for (const Guarded& entry : guarded_) {
      if (stops(entry.sig) == stopping && takeNoted(entry.sig)) {
        return entry.sig;
      }
    }
  }
  return std::nullopt;
}

void SignalGuard::endBy(int sig) {
  restoreDispositions();
  // kill, not raise: a real-time signal that raise would send is refused
  // once the user's queue of signals is full (RLIMIT_SIGPENDING), while one
  // sent by kill is always delivered. It is sent while it is still held, and
  // let through together with any other that ends the program and is
  // pending: the system delivers them in its own order, as it would have
  // without the guard, while the stops are still held.
  ::kill(::getpid(), sig);
  holdOnlyStops();
  resume();
}

void SignalGuard::stopBy(int sig) {
  forgetStops();
  restoreDispositions();
  holdOnlyStops();  // A pending signal that ends the program acts here.
  // Sent while the stops are held, then let through with any other stop
  // pending: the lowest acts, and the continue discards the rest, as the
  // system does for a program without the guard.
  ::kill(::getpid(), sig);
  ::sigprocmask(SIG_SETMASK, &callerMask_, nullptr);  // Stopped here.
  resume();
}

bool SignalGuard::stopAsBackgroundReader(int fd) {
  suspend();
  char none = 0;
  const ssize_t n = ::read(fd, &none, 0);
  // A continue that SIGCONT's handler noted ends the read early; where the
  // parent blocked SIGCONT, the system starts it again by itself.
  const bool continued = n == 0 || errno == EINTR;
  resume();
  return continued;
}

void SignalGuard::restoreDispositions() {
  for (const Guarded& entry : guarded_) {
    ::sigaction(entry.sig, &entry.found, nullptr);
  }
}

void SignalGuard::holdOnlyStops() const {
  sigset_t mask = callerMask_;
  for (const Guarded& entry : guarded_) {
    if (stops(entry.sig)) {
      sigaddset(&mask, entry.sig);
    }
  }
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
}

void SignalGuard::suspend() {
  restoreDispositions();
  holdOnlyStops();
  ::sigprocmask(SIG_SETMASK, &callerMask_, nullptr);
}

void SignalGuard::resume() {
  ::sigprocmask(SIG_BLOCK, &blocked_, nullptr);
  struct sigaction note {};
  note.sa_handler = noteSignal;
  note.sa_mask = blocked_;
  for (const Guarded& entry : guarded_) {
    if (!ignored(entry.found)) {
      ::sigaction(entry.sig, &note, nullptr);
    }
  }
}

void SignalGuard::forgetStops() {
  for (const Guarded& entry : guarded_) {
    if (stops(entry.sig)) {
      static_cast<void>(takeNoted(entry.sig));
    }
  }
}

}  // namespace console_pause
