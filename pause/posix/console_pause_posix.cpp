// SPDX-License-Identifier: MIT
#include "pause/console_pause.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <ios>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "pause/posix/signal_guard.h"
#include "pause/posix/single_key_mode.h"

namespace console_pause {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kPrompt = "Press any key to continue . . . ";

// How long the terminal must stay quiet after the key before the wait ends. A
// paste arrives in bursts, and an escape sequence split over a slow link comes
// in pieces tens of milliseconds apart; both are over well within this.
constexpr std::chrono::milliseconds kQuietTime{150};

// How long after the key the wait ends even if input keeps coming, as it does
// while a key is held down and repeats every few tens of milliseconds.
constexpr std::chrono::seconds kLongestDrain{1};

// Whether a call failed only because a non-blocking descriptor could not
// proceed yet.
bool wouldBlock(int error) {
#if EAGAIN == EWOULDBLOCK
  return error == EAGAIN;
#else
  return error == EAGAIN || error == EWOULDBLOCK;
#endif
}

// What standing the program has on the terminal `fd`.
enum class Job {
  kForeground,
  kBackground,
  // Not the program's controlling terminal (or one with no foreground
  // group): there is no job control to respect.
  kNoJobControl,
};

Job jobOn(int fd) {
  const pid_t foreground = ::tcgetpgrp(fd);
  if (foreground <= 0) {
    return Job::kNoJobControl;
  }
  return foreground == ::getpgrp() ? Job::kForeground : Job::kBackground;
}

// What ended a sleep; none of these when a signal or the deadline did.
struct Wake {
  bool failed = false;  // The sleep itself failed; nothing will wake it.
  bool readable = false;
  bool writable = false;
};

// Sleeps with `mask` until `in` can be read without blocking (data, end of
// input or an error), `out` can be written, a signal is caught, or `deadline`
// passes. A descriptor of -1 is not waited for.
Wake sleepUntil(const sigset_t& mask, int in, int out,
                std::optional<Clock::time_point> deadline) {
  fd_set readable;
  fd_set writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  if (in >= 0) {
    FD_SET(in, &readable);
  }
  if (out >= 0) {
    FD_SET(out, &writable);
  }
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
  const int ready = ::pselect(std::max(in, out) + 1, &readable, &writable,
                              nullptr, limit, &mask);
  Wake wake;
  if (ready < 0) {
    wake.failed = errno != EINTR;
  } else {
    wake.readable = in >= 0 && FD_ISSET(in, &readable) != 0;
    wake.writable = out >= 0 && FD_ISSET(out, &writable) != 0;
  }
  return wake;
}

// Whether `fd` is the terminal's own end of a pseudo-terminal (its master):
// a terminal to the system, but not one that a person types at. What is read
// from it is what programs on the other end write, and what it says of job
// control and of its settings is the other end's.
bool isPseudoTerminalMaster(int fd) {
#ifdef TIOCGPTN
  unsigned int number = 0;
  return ::ioctl(fd, TIOCGPTN, &number) == 0;
#else
  static_cast<void>(fd);
  return false;
#endif
}

// The terminal on `fd` opened anew, non-blocking, with the access `access`
// (O_RDONLY, O_WRONLY): a description of the program's own, whose flags the
// shell, which shares the standard streams' descriptions, never sees change.
// -1 if it cannot be opened.
int openAnew(int fd, int access) {
  const int flags = access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  int own = ::open(proc.c_str(), flags);
  if (own < 0) {
    std::array<char, 256> name{};
    if (::ttyname_r(fd, name.data(), name.size()) != 0) {
      return -1;
    }
    own = ::open(name.data(), flags);
  }
  return own;
}

// A description of the terminal on standard output that is the program's
// own, so that a write to it can never block. -1 if it cannot be had.
int openOwnOutput() {
  // The terminal's own end of a pseudo-terminal (its master) opened anew,
  // by /proc or by name, is the multiplexer, which makes another terminal:
  // the prompt would go there, unseen.
  if (isPseudoTerminalMaster(STDOUT_FILENO)) {
    return -1;
  }
  const int fd = openAnew(STDOUT_FILENO, O_WRONLY);
  // The sleep (pselect) can watch only descriptors below FD_SETSIZE, which a
  // parent that leaves many open can push this one past.
  if (fd >= FD_SETSIZE) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A description of the terminal that the wait opened for itself, closed
// when the wait ends; where none could be opened, the standard descriptor it
// stands in for.
class OwnDescription {
 public:
  OwnDescription(int own, int standard) : own_(own), standard_(standard) {}
  OwnDescription(const OwnDescription&) = delete;
  OwnDescription& operator=(const OwnDescription&) = delete;
  OwnDescription(OwnDescription&&) = delete;
  OwnDescription& operator=(OwnDescription&&) = delete;
  ~OwnDescription() {
    if (own_ >= 0) {
      ::close(own_);
    }
  }

  [[nodiscard]] int fd() const { return own_ >= 0 ? own_ : standard_; }

 private:
  int own_;
  int standard_;
};

// The prompt on its way to the terminal. While the wait holds signals back,
// it must never block in a write: a terminal whose output is stopped (the
// stop key) or that has less room than the prompt would hold the write, and
// every signal with it, for as long as it takes. So the prompt is written,
// as much as fits, to the program's own non-blocking description of the
// terminal, and the rest once the sleep says it can go.
class Prompt {
 public:
  [[nodiscard]] bool pending() const { return !left_.empty(); }

  // What has not been written yet.
  [[nodiscard]] std::string_view left() const { return left_; }

  // Where the prompt goes: the own description, or standard output itself
  // where none could be opened, written only once it is ready.
  [[nodiscard]] int fd() const { return out_.fd(); }

  // Writes as much as the terminal takes now. A failure shows in the state
  // of `std::cout`, where the listing's would.
  void write() {
    const ssize_t n = ::write(fd(), left_.data(), left_.size());
    if (n > 0) {
      left_.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == 0 || !(wouldBlock(errno) || errno == EINTR)) {
      left_ = {};
      std::cout.setstate(std::ios::badbit);
    }
  }

 private:
  std::string_view left_ = kPrompt;
  OwnDescription out_{openOwnOutput(), STDOUT_FILENO};
};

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
      if (sleepUntil(mask, STDIN_FILENO, -1, std::nullopt).failed) {
        return;
      }
    } else if (errno != EINTR) {
      return;
    }
  }
}

// The wait on a terminal, from the first look at the terminal to the restore.
class TerminalWait {
 public:
  // Returns what of the prompt is still to be written once the wait is over:
  // all or part of it where the program could not wait its turn in the
  // background, and nothing otherwise.
  std::string_view run();

 private:
  // Acts on a caught signal, with the settings put back first. Returns
  // whether the wait is over.
  bool actOn(int sig);
  // Reads what has come. Returns whether the wait is over.
  bool takeInput();
  // Switches the terminal to single-key mode unless it still holds the
  // settings of the last switch: after a stop that could not be caught, a
  // shell may have put its own back. Returns false when the switch turned
  // out to be made from the background, and so was undone.
  bool switchTerminal();
  // Sleeps until the terminal takes the prompt, input comes, a signal is
  // caught or the drain's deadline passes, and takes what came. Returns
  // whether the wait is over.
  bool sleepAndTake();

  // The guard is made before the terminal is switched and goes after it has
  // been put back, so that no signal can end or stop the program at any
  // moment while the terminal is in single-key mode.
  SignalGuard signals_;
  SingleKeyMode mode_{STDIN_FILENO};
  Prompt prompt_;
  // The terminal on standard input as the wait reads it: a description of the
  // program's own, non-blocking, where one can be had. The sleep says input is
  // there, but the input can go before the read: the flush that the interrupt
  // key makes, or another reader of the terminal. A read of the shell's
  // blocking description would then sleep with every guarded signal held, until
  // another key; a non-blocking one finds nothing, and the wait sleeps again.
  OwnDescription input_{openAnew(STDIN_FILENO, O_RDONLY), STDIN_FILENO};
  std::optional<Clock::time_point> keyAt_;  // Unset until the key has come.
  std::optional<Clock::time_point> endAt_;
};

std::string_view TerminalWait::run() {
  for (;;) {
    // Signals come first, even when the wait is over, so that one caught in
    // the last sleep still takes effect.
    if (const auto sig = signals_.takeCaught()) {
      if (actOn(*sig)) {
        return {};
      }
      continue;  // Continued: where the program now stands is looked at anew.
    }
    if (endAt_.has_value() && Clock::now() >= *endAt_) {
      return {};
    }
    // The terminal is switched before the prompt is written, so a key
    // pressed as soon as it shows is neither echoed nor held for a line. A
    // switch that turns out to have been made from the background is undone,
    // and the program stops as a background reader then too. Either way the
    // input typed meanwhile is the shell's, and is left where it is.
    if (jobOn(STDIN_FILENO) == Job::kBackground || !switchTerminal()) {
      mode_.undo();
      if (!signals_.stopAsBackgroundReader(STDIN_FILENO)) {
        // It cannot wait its turn, so it takes no input at all; the prompt
        // goes out as any background writer's output would.
        return prompt_.left();
      }
      continue;
    }
    if (sleepAndTake()) {
      return {};
    }
  }
}

bool TerminalWait::sleepAndTake() {
  // Keys typed while the prompt waits for the terminal stay queued, as keys
  // typed before the wait do, and the first of them is the key.
  const bool writing = prompt_.pending();
  const Wake wake =
      sleepUntil(signals_.sleepMask(), writing ? -1 : STDIN_FILENO,
                 writing ? prompt_.fd() : -1, endAt_);
  if (wake.failed) {
    return true;
  }
  if (wake.writable) {
    prompt_.write();
  }
  return wake.readable && takeInput();
}

bool TerminalWait::switchTerminal() {
  if (mode_.active()) {
    return true;
  }
  mode_.enter();
  // A stop and a `bg` that came between the caller's look at where the
  // program stands and the switch leave the switch made from the background,
  // which the blocked SIGTTOU let through: it is undone at once, leaving what
  // has been typed for the shell.
  if (mode_.active() && jobOn(STDIN_FILENO) == Job::kBackground) {
    mode_.undo();
    return false;
  }
  return true;
}

bool TerminalWait::actOn(int sig) {
  mode_.restore();
  if (SignalGuard::stops(sig)) {
    signals_.stopBy(sig);
    return false;
  }
  signals_.endBy(sig);
  return true;
}

bool TerminalWait::takeInput() {
  std::array<unsigned char, 256> dropped{};
  const ssize_t n = ::read(input_.fd(), dropped.data(), dropped.size());
  if (n > 0) {
    const auto now = Clock::now();
    keyAt_ = keyAt_.value_or(now);
    endAt_ = std::min(now + kQuietTime, *keyAt_ + kLongestDrain);
    return false;
  }
  // End of input (a hangup) or an error means that no key will come, unless
  // the read only lost a race or the program was put in the background
  // meanwhile, where it waits its turn.
  const bool again =
      n < 0 && (wouldBlock(errno) || errno == EINTR ||
                (errno == EIO && jobOn(STDIN_FILENO) == Job::kBackground));
  return !again;
}

}  // namespace

void waitForKey() {
  // A pseudo-terminal's own end is read as a pipe is: its foreground group
  // and its settings are those of a terminal that is not the program's, and
  // a read of it is never refused for job control.
  if (::isatty(STDIN_FILENO) == 0 || isPseudoTerminalMaster(STDIN_FILENO)) {
    waitForOneByte();
  } else if (::isatty(STDOUT_FILENO) == 0) {
    // Nobody sees the prompt, so nobody would know to press a key: the
    // output is that of a run that got its key, and the terminal is not
    // touched at all.
    std::cout << kPrompt << std::flush;
  } else {
    // Whatever the standard stream still holds goes before the prompt, and
    // while no signal is held back, since this write may block.
    std::cout.flush();
    // What is left of the prompt is written once every signal is back as
    // found, so that a terminal with `tostop` stops the program by SIGTTOU,
    // as it stops any writer in the background: the wait, and its guard of
    // the signals, ends with this statement, before the write. What is left
    // is a view of kPrompt, which outlives the wait.
    const std::string_view left = TerminalWait().run();
    std::cout << left;
  }
  std::cout << '\n' << std::flush;
}

}  // namespace console_pause
