#include "app/console_pause.h"

#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <ctime>
#include <iostream>
#include <optional>
#include <string_view>

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kPrompt = "Press any key to continue . . . ";

// How long the terminal must stay quiet after the key before the wait ends. A
// paste arrives in bursts, and an escape sequence split over a slow link comes
// in pieces tens of milliseconds apart; both are over well within this.
constexpr std::chrono::milliseconds kQuietTime{150};

// The signals that end or stop a program by default and can reach it while it
// waits: from the keyboard (INT, QUIT, TSTP), from outside (HUP, TERM, ALRM,
// USR1, USR2), and from writing the prompt to a pipe with no reader or to a
// file at its size limit (PIPE, XFSZ). SIGTSTP stops; every other one ends.
constexpr std::array kGuardedSignals = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGALRM,
    SIGUSR1, SIGUSR2, SIGPIPE, SIGXFSZ, SIGTSTP,
};

// One bit for each entry of kGuardedSignals, set by the handler. A signal
// handler can reach nothing else, so this one datum has to outlive the wait.
// The guarded signals are blocked everywhere but inside pselect, and each
// handler runs with all of them blocked, so the bits are never written and
// read at the same time.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t caughtSignals = 0;

extern "C" void noteSignal(int sig) {
  for (std::size_t i = 0; i < kGuardedSignals.size(); ++i) {
    if (kGuardedSignals.at(i) == sig) {
      caughtSignals = caughtSignals | (1 << i);
    }
  }
}

// Catches the guarded signals while it lives, so that the wait can put the
// terminal back before the program ends or stops by one of them. A signal that
// the parent left ignored stays ignored. The previous dispositions and signal
// mask are put back when the guard goes.
class SignalGuard {
 public:
  SignalGuard() {
    sigemptyset(&guarded_);
    for (const int sig : kGuardedSignals) {
      sigaddset(&guarded_, sig);
    }
    sigprocmask(SIG_BLOCK, &guarded_, &callerMask_);
    caughtSignals = 0;
    for (std::size_t i = 0; i < kGuardedSignals.size(); ++i) {
      sigaction(kGuardedSignals.at(i), nullptr, &previous_.at(i));
      catchSignal(i);
    }
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;
  SignalGuard(SignalGuard&&) = delete;
  SignalGuard& operator=(SignalGuard&&) = delete;
  ~SignalGuard() {
    restoreDispositions();
    sigprocmask(SIG_SETMASK, &callerMask_, nullptr);
  }

  // The mask to sleep with: the caller's own, in which the guarded signals
  // are open unless the caller had blocked them.
  [[nodiscard]] const sigset_t& sleepMask() const { return callerMask_; }

  // The signal caught since the last call, if any; one that ends the program
  // comes before a stop.
  static std::optional<int> takeCaught() {
    for (std::size_t i = 0; i < kGuardedSignals.size(); ++i) {
      const int bit = 1 << i;
      if ((caughtSignals & bit) != 0) {
        caughtSignals = caughtSignals & ~bit;
        return kGuardedSignals.at(i);
      }
    }
    return std::nullopt;
  }

  // Lets `sig` take the effect it would have had without the guard: with the
  // previous dispositions and mask back, the signal is raised again. Returns
  // only if that disposition lets the program live.
  void deliverAsBefore(int sig) {
    restoreDispositions();
    std::raise(sig);
    sigprocmask(SIG_SETMASK, &callerMask_, nullptr);
  }

  // Stops the program as SIGTSTP would have without the guard, and returns
  // once it has been continued, catching the signal again.
  void stopAsBefore() {
    const std::size_t i = indexOf(SIGTSTP);
    sigaction(SIGTSTP, &previous_.at(i), nullptr);
    std::raise(SIGTSTP);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // Stops here until SIGCONT.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    catchSignal(i);
  }

 private:
  static std::size_t indexOf(int sig) {
    return static_cast<std::size_t>(std::ranges::find(kGuardedSignals, sig) -
                                    kGuardedSignals.begin());
  }

  void catchSignal(std::size_t i) {
    if (previous_.at(i).sa_handler == SIG_IGN) {
      return;
    }
    struct sigaction action {};
    action.sa_handler = noteSignal;
    action.sa_mask = guarded_;
    sigaction(kGuardedSignals.at(i), &action, nullptr);
  }

  void restoreDispositions() {
    for (std::size_t i = 0; i < kGuardedSignals.size(); ++i) {
      sigaction(kGuardedSignals.at(i), &previous_.at(i), nullptr);
    }
  }

  sigset_t guarded_{};
  sigset_t callerMask_{};
  std::array<struct sigaction, kGuardedSignals.size()> previous_{};
};

// Puts a terminal into single-key mode: no line editing, no echo, and a read
// that never blocks (it returns at once with what has arrived), so that the
// wait sleeps only in pselect. The keys that raise signals keep doing so.
class SingleKeyMode {
 public:
  explicit SingleKeyMode(int fd) : fd_(fd) { enter(); }
  SingleKeyMode(const SingleKeyMode&) = delete;
  SingleKeyMode& operator=(const SingleKeyMode&) = delete;
  SingleKeyMode(SingleKeyMode&&) = delete;
  SingleKeyMode& operator=(SingleKeyMode&&) = delete;
  ~SingleKeyMode() { restore(); }

  // Saves the settings as they are now, then switches.
  void enter() {
    if (active_ || ::tcgetattr(fd_, &saved_) != 0) {
      return;
    }
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    active_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
  }

  // Puts the saved settings back, discarding input that has not been read so
  // that none of it is left for the shell.
  void restore() {
    if (active_) {
      static_cast<void>(::tcsetattr(fd_, TCSAFLUSH, &saved_));
      active_ = false;
    }
  }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// Whether a read failed only because a non-blocking descriptor had nothing to
// give yet.
bool wouldBlock(int error) {
#if EAGAIN == EWOULDBLOCK
  return error == EAGAIN;
#else
  return error == EAGAIN || error == EWOULDBLOCK;
#endif
}

enum class Wake { kReadable, kSignal, kTimeout, kFailed };

// Sleeps with `mask` until standard input can be read without blocking (data,
// end of input or an error), a signal is caught, or `deadline` passes.
Wake sleepUntilReadable(const sigset_t& mask,
                        std::optional<Clock::time_point> deadline) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(STDIN_FILENO, &readable);
  timespec timeout{};
  const timespec* limit = nullptr;
  if (deadline.has_value()) {
    const auto left = std::max(*deadline - Clock::now(), Clock::duration{});
    const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
    timeout.tv_sec = static_cast<std::time_t>(seconds.count());
    timeout.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds)
            .count());
    limit = &timeout;
  }
  const int ready =
      ::pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, limit, &mask);
  if (ready > 0) {
    return Wake::kReadable;
  }
  if (ready == 0) {
    return Wake::kTimeout;
  }
  return errno == EINTR ? Wake::kSignal : Wake::kFailed;
}

// Input from a pipe or a file may be meant for whatever runs after this
// program, so exactly one byte is taken.
void waitForOneByte() {
  std::cout << kPrompt << std::flush;
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n >= 0) {
      return;
    }
    if (wouldBlock(errno)) {
      if (sleepUntilReadable(mask, std::nullopt) == Wake::kFailed) {
        return;
      }
    } else if (errno != EINTR) {
      return;
    }
  }
}

// Handles a signal caught during the wait, with the terminal's settings put
// back first. Returns whether the wait is over.
bool handleSignal(int sig, SignalGuard& signals, SingleKeyMode& mode) {
  mode.restore();
  if (sig == SIGTSTP) {
    signals.stopAsBefore();
    mode.enter();
    return false;
  }
  signals.deliverAsBefore(sig);
  return true;
}

void waitForKeyOnTerminal() {
  SignalGuard signals;
  // The terminal is switched before the prompt appears, so a key pressed as
  // soon as it is visible is neither echoed nor held back for a whole line.
  SingleKeyMode mode(STDIN_FILENO);
  std::cout << kPrompt << std::flush;

  // Unset until the key has come; then the end of the quiet time.
  std::optional<Clock::time_point> quietUntil;
  std::array<unsigned char, 256> dropped{};
  for (;;) {
    if (const auto sig = SignalGuard::takeCaught()) {
      if (handleSignal(*sig, signals, mode)) {
        return;
      }
      continue;
    }
    const Wake wake = sleepUntilReadable(signals.sleepMask(), quietUntil);
    if (wake == Wake::kSignal) {
      continue;
    }
    if (wake != Wake::kReadable) {
      break;
    }
    const ssize_t n = ::read(STDIN_FILENO, dropped.data(), dropped.size());
    if (n > 0) {
      quietUntil = Clock::now() + kQuietTime;
    } else if (n == 0 || (!wouldBlock(errno) && errno != EINTR)) {
      break;  // End of input (a hangup) or an error: no key will come.
    }
  }
  // A signal caught in the last sleep still takes effect; a stop that late
  // would only delay the end.
  const auto sig = SignalGuard::takeCaught();
  if (sig.has_value() && *sig != SIGTSTP) {
    handleSignal(*sig, signals, mode);
  }
}

}  // namespace

void pauseConsole() {
  if (::isatty(STDIN_FILENO) != 0) {
    waitForKeyOnTerminal();
  } else {
    waitForOneByte();
  }
  std::cout << '\n' << std::flush;
}

}  // namespace app
