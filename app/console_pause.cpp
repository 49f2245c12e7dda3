#include "app/console_pause.h"

#ifdef _WIN32

#include <cstdlib>

namespace app {

void pauseConsole() {
  // What the command prints and how it waits belong to the command processor;
  // its result says nothing the demonstration could act on.
  static_cast<void>(std::system("pause"));
}

}  // namespace app

#else  // POSIX

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iostream>
#include <span>
#include <string_view>

namespace app {
namespace {

// Puts a terminal into single-key mode for the lifetime of the object and
// restores the saved settings however the wait ends. Signals from the keyboard
// are turned off as well, so the interrupt key arrives as an ordinary byte and
// the settings can be put back before the interrupt is raised; otherwise only
// a signal handler could restore them.
class SingleKeyMode {
 public:
  explicit SingleKeyMode(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) {
      return;
    }
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  SingleKeyMode(const SingleKeyMode&) = delete;
  SingleKeyMode& operator=(const SingleKeyMode&) = delete;
  SingleKeyMode(SingleKeyMode&&) = delete;
  SingleKeyMode& operator=(SingleKeyMode&&) = delete;
  ~SingleKeyMode() { restore(); }

  void restore() {
    if (active_) {
      static_cast<void>(::tcsetattr(fd_, TCSANOW, &saved_));
      active_ = false;
    }
  }

  // Whether `byte` is the key that raises SIGINT under the saved settings.
  [[nodiscard]] bool isInterrupt(unsigned char byte) const {
    const cc_t key = saved_.c_cc[VINTR];
    return key != _POSIX_VDISABLE && byte == key;
  }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// Reads once from standard input into `buffer`, retrying only when a signal
// cut the read short. Returns the number of bytes read: 0 at end of input or
// on an error.
std::size_t readOnce(std::span<unsigned char> buffer) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n >= 0) {
      return static_cast<std::size_t>(n);
    }
    if (errno != EINTR) {
      return 0;
    }
  }
}

}  // namespace

void pauseConsole() {
  constexpr std::string_view kPrompt = "Press any key to continue . . . ";
  if (::isatty(STDIN_FILENO) == 0) {
    // Input from a pipe or a file may be meant for whatever runs after this
    // program, so no more than the one byte is taken.
    std::array<unsigned char, 1> byte{};
    std::cout << kPrompt << std::flush;
    static_cast<void>(readOnce(byte));
  } else {
    // A key can send several bytes (an arrow key sends an escape sequence);
    // one read takes them all, so none are left over for the shell.
    std::array<unsigned char, 32> key{};
    // The terminal is switched before the prompt appears, so a key pressed as
    // soon as it is visible is neither echoed nor held back for a whole line.
    SingleKeyMode mode(STDIN_FILENO);
    std::cout << kPrompt << std::flush;
    const std::size_t n = readOnce(key);
    mode.restore();
    if (std::ranges::any_of(std::span(key).first(n), [&mode](unsigned char b) {
          return mode.isInterrupt(b);
        })) {
      // Ends the program as the interrupt key always does. Where SIGINT is
      // ignored, the key counts as any other.
      static_cast<void>(std::raise(SIGINT));
    }
  }
  std::cout << '\n' << std::flush;
}

}  // namespace app

#endif  // _WIN32
