// SPDX-License-Identifier: MIT
#include "pause/posix/signal_guard.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <optional>

namespace console_pause {
namespace {

// One flag for each signal number, set by the handler. A signal handler can
// reach nothing but data like this, so it is the one datum of the program
// that outlives a call. The handler only stores to it, and the guarded signals
// are blocked everywhere but in the wait's sleep, so their flags are never
// written while they are read. SIGCONT's may be; a second continue that comes
// between its read and its clear changes nothing.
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
    // SIGRTMIN); asking after them fails.
    if (endsOrStopsByDefault(sig) &&
        ::sigaction(sig, nullptr, &entry.found) == 0) {
      guarded_.push_back(entry);
      sigaddset(&blocked_, sig);
    }
  }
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
  suspend();
  std::raise(sig);
  resume();
}

bool SignalGuard::stopBy(int sig) {
  static_cast<void>(takeNoted(SIGCONT));
  suspend();
  std::raise(sig);  // The program stops here until it is continued.
  resume();
  return takeNoted(SIGCONT);
}

bool SignalGuard::stopAsBackgroundReader() {
  const Guarded* ttin = find(SIGTTIN);
  if (ttin == nullptr || ignored(ttin->found) ||
      sigismember(&callerMask_, SIGTTIN) == 1) {
    return false;
  }
  static_cast<void>(takeNoted(SIGCONT));
  suspend();
  // The terminal driver stops the reader's whole process group, and so does
  // this; the program stops here until it is continued.
  ::kill(0, SIGTTIN);
  resume();
  return takeNoted(SIGCONT);
}

void SignalGuard::suspend() {
  for (const Guarded& entry : guarded_) {
    ::sigaction(entry.sig, &entry.found, nullptr);
  }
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

const SignalGuard::Guarded* SignalGuard::find(int sig) const {
  for (const Guarded& entry : guarded_) {
    if (entry.sig == sig) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace console_pause
