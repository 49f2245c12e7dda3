// -----------------------------------------------------------------------------
// File: tests/terminal_session.h
// -----------------------------------------------------------------------------
//
// This header defines `TerminalSession`, a test helper that runs a program on
// a pseudo-terminal of its own, as if a person had started it in a terminal
// window: the test types into it, reads what the terminal shows, and inspects
// the terminal's settings while the program runs and after it has ended.

#ifndef TESTS_TERMINAL_SESSION_H_
#define TESTS_TERMINAL_SESSION_H_

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tree_test {

// TerminalSession
//
// Starts `path` with the terminal as its controlling terminal and as its
// standard input, output and error. The test keeps the terminal's own end
// open, so its settings stay readable after the program has gone. A program
// still running when the session ends is killed.
class TerminalSession {
 public:
  explicit TerminalSession(const std::string& path);
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  TerminalSession(TerminalSession&&) = delete;
  TerminalSession& operator=(TerminalSession&&) = delete;
  ~TerminalSession();

  // Whether the terminal and the program could be set up.
  [[nodiscard]] bool started() const { return pid_ > 0; }

  // Reads what the terminal shows until `text` appears in it, for at most
  // `limit`. Returns whether it appeared.
  bool waitFor(std::string_view text, std::chrono::milliseconds limit);

  // Everything the terminal has shown so far.
  [[nodiscard]] const std::string& screen() const { return screen_; }

  // Types `keys` as one burst, the way a terminal sends one key press.
  void type(std::string_view keys) const;

  // Waits at most `limit` for the program to end and returns its wait status,
  // after reading whatever it wrote last; empty if it is still running.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);

  // The terminal's current settings.
  [[nodiscard]] termios settings() const;

  // Bytes typed but not read by the program.
  [[nodiscard]] std::size_t unreadInput() const;

 private:
  // Reads one chunk, waiting at most `limit` for it; false if none came.
  bool readAvailable(std::chrono::milliseconds limit);

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string screen_;
};

}  // namespace tree_test

#endif  // TESTS_TERMINAL_SESSION_H_
