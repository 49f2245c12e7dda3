// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tests/terminal/terminal_session.h
// -----------------------------------------------------------------------------
//
// This header defines `TerminalSession`, a test helper that runs a program on
// a pseudo-terminal of its own, as if a person had started it from a shell in
// a terminal window: the test types into it, reads what it writes, sends it
// signals, moves it between the foreground and the background, and inspects
// the terminal's settings while the program runs, while it is stopped and
// after it has ended.
//
// A small stand-in for an interactive shell leads the terminal's session and
// starts the program as a job, in a process group of its own, so that job
// control works as it does under a real shell: the suspend key and SIGTSTP
// stop the program (the kernel discards stop signals sent to a process group
// with no parent in its session), the stand-in takes the terminal back when
// the job stops, and `foreground` and `background` continue it as `fg` and
// `bg` would. The stand-in reports every change in the program's state to
// the test, and leaves an ended program unreaped until the session goes, so
// that a signal the test sends can never reach another process that got its
// number. Linux only: `asleep` reads /proc.

#ifndef TESTS_TERMINAL_TERMINAL_SESSION_H_
#define TESTS_TERMINAL_TERMINAL_SESSION_H_

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tree_test {

// How the program is started on the terminal.
struct TerminalOptions {
  // Standard input: the terminal unless this is a descriptor of the test's
  // (a file, a pipe, or the terminal opened anew with other flags), which the
  // program then shares.
  int inputFd = -1;
  // Standard input: the terminal, opened anew with O_NONBLOCK, as a parent
  // that shares the terminal may leave it. Overrides `inputFd`.
  bool inputNonBlocking = false;
  // Standard output: the terminal unless this is a descriptor of the test's.
  int outputFd = -1;
  // Descriptors of the test's that the program gets as 3, 4, and so on.
  std::vector<int> passedFds;
  // Every descriptor from 3 to 1023 not passed is left open too (/dev/null),
  // with room for more, so that the next the program opens is 1024, the
  // first past what the sleep (pselect) can watch.
  bool fillDescriptors = false;
  // The shell starts the program with SIGINT ignored, as `nohup` or a shell
  // script's background job would.
  bool ignoreInterrupt = false;
  // The shell starts the program with SIGTTIN and SIGTTOU ignored.
  bool ignoreTerminalStops = false;
  // The shell starts the program with SIGTTOU ignored and SIGTTIN left at
  // its default.
  bool ignoreTerminalOutputStop = false;
  // The shell starts another process in the program's process group, as a
  // pipeline's other member would be: the program's sibling in its job.
  bool sibling = false;
  // The program is run by a script, as `sh -c 'tree-demo; echo done'`: the
  // job's leader is the script, and tree-demo is not its own group's leader.
  bool script = false;
  // Signals blocked in the program when it starts, as a parent may leave
  // them.
  std::vector<int> blockedSignals;
  // The program may have no signal queued for it (`ulimit -i 0`).
  bool noQueuedSignals = false;
  // The terminal's interrupt key is turned off (`stty intr undef`).
  bool interruptKeyDisabled = false;
  // The program is started as a background job (`tree-demo &`): the shell
  // keeps the terminal.
  bool background = false;
  // The program is started in the shell's own process group, which is
  // orphaned (the shell's parent is in another session), while another group
  // holds the terminal: the system stops no one there for the terminal.
  bool orphaned = false;
  // The terminal stops background writers by SIGTTOU (`stty tostop`).
  bool stopBackgroundOutput = false;
  // The program starts a session of its own before it runs, so the terminal
  // is not its controlling terminal (as after `setsid tree-demo`).
  bool newSession = false;
  // The shell keeps the terminal's settings as a shell with a line editor
  // does: when the job stops in the foreground it puts its own settings
  // back (those from before the job started) and then its line editor's for
  // its prompt (`lineEditorSettings`), which stay in force when it continues
  // the job in the background; it continues a job in the foreground with
  // its own.
  bool lineEditor = false;
  // Typed before the program starts, while the terminal is still the
  // shell's, in line mode with echo: type-ahead.
  std::string typedBeforeStart;
  // Settings added to the program's environment, as NAME=value. For
  // ASAN_OPTIONS and UBSAN_OPTIONS the value is added to the one that the
  // test itself has.
  std::vector<std::string> environment;
};

// TerminalSession
//
// Starts `path` as described above. The test keeps the terminal's own end
// open, so its settings stay readable after the program has gone. A program
// still running when the session ends is killed.
class TerminalSession {
 public:
  explicit TerminalSession(const std::string& path,
                           const TerminalOptions& options = {});
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  TerminalSession(TerminalSession&&) = delete;
  TerminalSession& operator=(TerminalSession&&) = delete;
  ~TerminalSession();

  // Whether the terminal, the shell and the program could be set up.
  [[nodiscard]] bool started() const { return program_ > 0; }

  // Reads what the terminal shows until `text` appears in it, for at most
  // `limit`. Returns whether it did.
  bool waitFor(std::string_view text, std::chrono::milliseconds limit);

  // Everything the terminal has shown so far, with its own line ends.
  [[nodiscard]] const std::string& screen() const { return screen_; }

  // Types `keys` as one burst, the way a terminal sends one key press.
  void type(std::string_view keys) const;

  // Writes `text` to the terminal as another program on it would, to show
  // once the test reads the screen. The terminal's own end takes in 4,095
  // bytes at a time that the test has not read; what follows waits on its
  // way there.
  void writeAsAnotherProgram(std::string_view text) const;

  // Sends `sig` to the program, as `kill` from another terminal would.
  void signal(int sig) const;

  // Gives the program the terminal and continues it, as `fg` does.
  void foreground() const;

  // Continues the program in the background, as `bg` does.
  void background() const;

  // Makes the shell's own group the terminal's foreground with no signal to
  // the program, as a shell does when a job it thinks has ended still runs.
  void takeTerminal() const;

  // Waits at most `limit` for the program's next change of state (stopped,
  // continued, ended) and returns its wait status; empty if none came.
  std::optional<int> waitForChange(std::chrono::milliseconds limit);

  // Waits at most `limit` for the program to end and returns its wait status,
  // after reading whatever it wrote last; empty if it is still running.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);

  // Whether the terminal's foreground group is the program's.
  [[nodiscard]] bool inForeground() const;

  // Whether the program has ended, as far as the reports read so far tell.
  [[nodiscard]] bool ended() const { return exitStatus_.has_value(); }

  // Whether the program is asleep in the kernel right now: waiting, not
  // running.
  [[nodiscard]] bool asleep() const;

  // Whether it is asleep in the wait's own sleep (pselect), rather than in
  // some other call.
  [[nodiscard]] bool asleepInTheWait() const;

  // The sibling's state as /proc shows it ('S' asleep, 'T' stopped, 'Z' or
  // 0 ended), with `TerminalOptions::sibling`.
  [[nodiscard]] char siblingState() const;

  // How long the program has run on a processor so far.
  [[nodiscard]] std::chrono::nanoseconds cpuTime() const;

  // The same in clock ticks (user and system time, as /proc/PID/stat has
  // them), the unit in which the system accounts for it.
  [[nodiscard]] long cpuTicks() const;

  // Changes the terminal's size, as resizing its window does: the foreground
  // job gets SIGWINCH.
  void resize(unsigned short rows, unsigned short columns) const;

  // Closes the terminal's own end, as closing its window does.
  void hangUp();

  // Whether `sig` has been sent to the program and waits, blocked, to be
  // delivered; `siblingPending` the same for the sibling.
  [[nodiscard]] bool pending(int sig) const;
  [[nodiscard]] bool siblingPending(int sig) const;

  // Whether the program has a handler of its own for `sig`, or blocks it.
  [[nodiscard]] bool catches(int sig) const;
  [[nodiscard]] bool blocks(int sig) const;

  // Stops the terminal's output with its stop key (IXON), as Ctrl-S does,
  // and returns once the terminal takes no more output; `startOutput`
  // restarts it, as Ctrl-Q does.
  void stopOutput();
  void startOutput() const;

  // Starts another process that writes to the terminal, and returns once it
  // sleeps there, blocked by an output that does not drain. It is ended with
  // the session.
  void startBlockedWriter();

  // Fills the terminal's output buffer from another writer until it has no
  // room left, as a terminal that has stalled leaves it; the filler shows on
  // the screen once it is read. Returns how many bytes it wrote.
  [[nodiscard]] std::size_t fillOutput() const;

  // The terminal's current settings.
  [[nodiscard]] termios settings() const;

  // Sets the terminal's settings, as another program on it would.
  void setSettings(const termios& settings) const;

  // The terminal's settings as they were before the program started.
  [[nodiscard]] const termios& initialSettings() const { return initial_; }

  // The settings of the shell's line editor (`TerminalOptions::lineEditor`):
  // no line editing and no echo, as for single-key mode, and no translation
  // of carriage returns.
  [[nodiscard]] termios lineEditorSettings() const;

  // Bytes typed but not read by the program.
  [[nodiscard]] std::size_t unreadInput() const;

  // The file status flags (fcntl F_GETFL) of the non-blocking terminal
  // descriptor that the program shares with the test.
  [[nodiscard]] int nonBlockingInputFlags() const;

 private:
  // Reads what the terminal shows, waiting at most `limit` for it; false if
  // nothing came.
  bool readScreen(std::chrono::milliseconds limit);
  // Takes the shell's reports, waiting at most `limit` for one to arrive.
  void readReports(std::chrono::milliseconds limit);
  // Sends the shell one of its commands.
  void command(char what) const;
  // Whether `sig` is set in the mask `field` of the /proc status of `pid`.
  [[nodiscard]] static bool inStatusMask(pid_t pid, std::string_view field,
                                         int sig);
  [[nodiscard]] static bool pendingIn(pid_t pid, int sig);
  [[nodiscard]] bool outputStopped() const;
  [[nodiscard]] static char stateOf(pid_t pid);

  int master_ = -1;
  int slave_ = -1;
  int nonBlockingInput_ = -1;
  termios initial_{};
  int reports_ = -1;   // The shell's reports: the program's pid, statuses.
  int commands_ = -1;  // To the shell: 'f' fg, 'b' bg, 't' take the terminal.
  pid_t shell_ = -1;
  pid_t program_ = -1;
  pid_t writer_ = -1;
  pid_t sibling_ = -1;
  std::string pendingReports_;  // Bytes of a report not yet complete.
  std::deque<int> changes_;     // Reported, not yet taken by the test.
  std::optional<int> exitStatus_;
  std::string screen_;
};

}  // namespace tree_test

#endif  // TESTS_TERMINAL_TERMINAL_SESSION_H_
