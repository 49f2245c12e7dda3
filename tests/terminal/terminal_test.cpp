// SPDX-License-Identifier: MIT
// Tests of the key-press wait as a person meets it: tree-demo started from a
// shell on a terminal of its own, as the foreground job or in the background,
// with keys typed into it, signals sent to it and job control used on it, and
// with pipes, a socket or a file in place of the terminal on one side.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/golden_output.h"
#include "tests/support/pipe.h"
#include "tests/terminal/terminal_session.h"

namespace tree_test {
namespace {

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

// Generous, so that a slow or sanitized build never fails on time alone.
constexpr auto kLimit = 20s;

// How long the terminal must stay quiet after the key before the wait ends
// (console_pause.h).
constexpr auto kQuietTime = 150ms;

using Clock = std::chrono::steady_clock;

std::string describe(int status) {
  if (WIFEXITED(status)) {
    return "exited with " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    return std::string("killed by ") + ::strsignal(WTERMSIG(status));
  }
  if (WIFSTOPPED(status)) {
    return std::string("stopped by ") + ::strsignal(WSTOPSIG(status));
  }
  return WIFCONTINUED(status) ? "continued"
                              : "status " + std::to_string(status);
}

std::string describe(const std::optional<int>& status) {
  return status.has_value() ? describe(*status) : "no change";
}

testing::AssertionResult exitedWith(const std::optional<int>& status,
                                    int code) {
  if (status.has_value() && WIFEXITED(*status) &&
      WEXITSTATUS(*status) == code) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "expected to exit with " << code << ", " << describe(status);
}

testing::AssertionResult killedBy(const std::optional<int>& status, int sig) {
  if (status.has_value() && WIFSIGNALED(*status) && WTERMSIG(*status) == sig) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "expected to be killed by " << ::strsignal(sig) << ", "
         << describe(status);
}

testing::AssertionResult stoppedBy(const std::optional<int>& status, int sig) {
  if (status.has_value() && WIFSTOPPED(*status) && WSTOPSIG(*status) == sig) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "expected to be stopped by " << ::strsignal(sig) << ", "
         << describe(status);
}

testing::AssertionResult continued(const std::optional<int>& status) {
  if (status.has_value() && WIFCONTINUED(*status)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "expected to be continued, " << describe(status);
}

testing::AssertionResult sameSettings(const termios& now,
                                      const termios& before) {
  std::string differences;
  const auto compare = [&differences](const char* field, tcflag_t a,
                                      tcflag_t b) {
    if (a != b) {
      differences += std::string(" ") + field + " " + std::to_string(b) +
                     " -> " + std::to_string(a);
    }
  };
  compare("c_iflag", now.c_iflag, before.c_iflag);
  compare("c_oflag", now.c_oflag, before.c_oflag);
  compare("c_cflag", now.c_cflag, before.c_cflag);
  compare("c_lflag", now.c_lflag, before.c_lflag);
  const std::span<const cc_t> keysNow(now.c_cc);
  const std::span<const cc_t> keysBefore(before.c_cc);
  for (std::size_t i = 0; i < keysNow.size(); ++i) {
    if (keysNow[i] != keysBefore[i]) {
      differences += " c_cc[" + std::to_string(i) + "] " +
                     std::to_string(keysBefore[i]) + " -> " +
                     std::to_string(keysNow[i]);
    }
  }
  if (differences.empty()) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "settings changed:" << differences;
}

// No line editing, no echo, and a read that returns as soon as one byte has
// come.
bool singleKeyMode(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO)) == 0 && t.c_cc[VMIN] == 1 &&
         t.c_cc[VTIME] == 0;
}

std::string keyOf(cc_t key) { return {static_cast<char>(key)}; }

// `text` as a terminal shows it: each newline output as a carriage return and
// a line feed.
std::string asShown(std::string text) {
  for (std::size_t at = text.find('\n'); at != std::string::npos;
       at = text.find('\n', at + 2)) {
    text.insert(at, 1, '\r');
  }
  return text;
}

// A paste of many lines, each of which a shell would run.
std::string paste(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += "echo leaked " + std::to_string(i) + "\n";
  }
  return text;
}

// Reads from `fd` until what was read ends with `text`, for at most kLimit.
bool readUntil(int fd, std::string& read, const std::string& text) {
  const Deadline deadline(kLimit);
  std::array<char, 4096> chunk{};
  while (!read.ends_with(text)) {
    pollfd ready{fd, POLLIN, 0};
    if (deadline.passed() ||
        ::poll(&ready, 1, static_cast<int>(deadline.left(50ms).count())) < 0) {
      return false;
    }
    if ((ready.revents & POLLIN) != 0) {
      const ssize_t n = ::read(fd, chunk.data(), chunk.size());
      if (n <= 0) {
        return false;
      }
      read.append(chunk.data(), static_cast<std::size_t>(n));
    }
  }
  return true;
}

// How many times `part` appears in `text`.
std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// A second pseudo-terminal, apart from the session's and nobody's controlling
// terminal: its own end (the master) and the end a program uses.
class OtherTerminal {
 public:
  OtherTerminal()
      : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)),
        slave_(openSlave(master_)) {}
  OtherTerminal(const OtherTerminal&) = delete;
  OtherTerminal& operator=(const OtherTerminal&) = delete;
  OtherTerminal(OtherTerminal&&) = delete;
  OtherTerminal& operator=(OtherTerminal&&) = delete;
  ~OtherTerminal() {
    endOtherSession();
    closeSlave();
    if (master_ >= 0) {
      ::close(master_);
    }
  }

  [[nodiscard]] bool opened() const { return master_ >= 0 && slave_ >= 0; }
  [[nodiscard]] int master() const { return master_; }
  [[nodiscard]] int slave() const { return slave_; }

  // No echo and no processing of what passes, so that the bytes a program
  // writes to the master arrive as they are, and none comes back to it.
  [[nodiscard]] bool makeRaw() const {
    termios raw{};
    if (::tcgetattr(slave_, &raw) != 0) {
      return false;
    }
    ::cfmakeraw(&raw);
    return ::tcsetattr(slave_, TCSANOW, &raw) == 0;
  }

  void closeSlave() {
    if (slave_ >= 0) {
      ::close(slave_);
      slave_ = -1;
    }
  }

  // Makes the terminal the controlling terminal of another session, whose
  // leader, a process of the test's that only sleeps, is its foreground
  // group. Returns once it is.
  [[nodiscard]] bool giveToAnotherSession() {
    Pipe ready;
    leader_ = ::fork();
    if (leader_ == 0) {
      // It keeps none of the test's other descriptors, which could keep a
      // pipe of another session's from ever reading as ended.
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != slave_ && fd != ready.writeEnd()) {
          ::close(fd);
        }
      }
      if (::setsid() < 0 || ::ioctl(slave_, TIOCSCTTY, 0) != 0 ||
          ::write(ready.writeEnd(), "r", 1) != 1) {
        ::_exit(1);
      }
      for (;;) {
        ::pause();
      }
    }
    if (leader_ < 0) {
      return false;
    }
    std::string said;
    return readUntil(ready.readEnd(), said, "r");
  }

  // Ends that session's leader, which leaves the terminal open no more.
  void endOtherSession() {
    if (leader_ > 0) {
      ::kill(leader_, SIGKILL);
      int status = 0;
      while (::waitpid(leader_, &status, 0) < 0 && errno == EINTR) {
      }
      leader_ = -1;
    }
  }

  // The terminal's settings, as a program on its other end sees them.
  [[nodiscard]] termios settings() const {
    termios now{};
    EXPECT_EQ(::tcgetattr(slave_, &now), 0) << std::strerror(errno);
    return now;
  }

 private:
  static int openSlave(int master) {
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
      return -1;
    }
    const char* name = ::ptsname(master);
    return name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  }

  int master_;
  int slave_;
  pid_t leader_ = -1;
};

// Options under which the sanitizers install no signal handlers of their own:
// the program must meet every signal with the system's default action, or
// the wait's, as it does in a build without them.
TerminalOptions withoutSanitizerSignalHandlers() {
  TerminalOptions options;
  options.environment = {
      "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
      "handle_sigill=0",
      "UBSAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
      "handle_sigill=0",
  };
  return options;
}

#ifdef TREE_PROGRAM_PROBE_LIBRARY
constexpr const char* kProbeLibrary = TREE_PROGRAM_PROBE_LIBRARY;
#else
constexpr const char* kProbeLibrary = nullptr;
#endif
constexpr const char* kNoProbe =
    "a sanitizer runtime in the program answers its calls before a preloaded "
    "library can";

// The library preloaded into the program (program_probe.cpp) in one of its
// modes, with the two pipes on which it talks to the test.
class Probe {
 public:
  explicit Probe(std::string mode) : mode_(std::move(mode)) {}

  // `base` with the probe added, where this build can preload it.
  [[nodiscard]] TerminalOptions options(TerminalOptions base = {}) const {
    if (kProbeLibrary != nullptr) {
      base.passedFds = {goAhead_.readEnd(), notices_.writeEnd()};
      base.environment.push_back(std::string("LD_PRELOAD=") + kProbeLibrary);
      base.environment.push_back("TREE_TEST_PROBE=" + mode_);
      // The sanitizer runtime wants to be the first library loaded.
      base.environment.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
    }
    return base;
  }

  // Reads the notices until `what` comes, for at most kLimit.
  bool awaitNotice(char what) {
    return readUntil(notices_.readEnd(), seen_, std::string(1, what));
  }

  // Every notice sent so far, without waiting.
  const std::string& notices() {
    seen_ += notices_.take();
    return seen_;
  }

  void goAhead() const { ASSERT_EQ(::write(goAhead_.writeEnd(), "g", 1), 1); }

 private:
  std::string mode_;
  Pipe goAhead_;
  Pipe notices_;
  std::string seen_;
};

// Every test here runs tree-demo on a terminal of its own; most start it and
// wait until it sleeps at the prompt.
class TerminalTest : public testing::Test {
 protected:
  // Something done to the waiting program: a key typed or a signal sent.
  using Act = std::function<void(TerminalSession&)>;

  // Types the terminal's key `c_cc[index]` (VINTR, VQUIT, VSUSP), right after
  // `first` in the same burst.
  static Act typeKey(std::size_t index, std::string first = "") {
    return [index, first = std::move(first)](TerminalSession& session) {
      session.type(first + keyOf(session.initialSettings().c_cc[index]));
    };
  }

  static Act send(int sig) {
    return [sig](TerminalSession& session) { session.signal(sig); };
  }

  // Something done to the program, and the signal that it must end or stop
  // it by.
  struct SignalCase {
    std::string label;
    Act act;
    int signal;
  };

  // What `kill %1` does to a job: SIGTERM, then SIGCONT in case it is
  // stopped.
  static Act killAsAShellDoes() {
    return [](TerminalSession& session) {
      session.signal(SIGTERM);
      session.signal(SIGCONT);
    };
  }

  // The ways a person ends a program that holds the terminal: its keys and
  // the signals a shell or another terminal sends.
  static std::vector<SignalCase> endingCases() {
    return {
        {"the interrupt key", typeKey(VINTR), SIGINT},
        {"the quit key", typeKey(VQUIT), SIGQUIT},
        {"SIGTERM", send(SIGTERM), SIGTERM},
        {"SIGHUP", send(SIGHUP), SIGHUP},
        {"kill %1", killAsAShellDoes(), SIGTERM},
    };
  }

  // Starts tree-demo, or `path`, on a fresh terminal, leaving any earlier
  // one.
  void start(const TerminalOptions& options = {},
             const std::string& path = TREE_DEMO_PATH) {
    session_.reset();
    session_ = std::make_unique<TerminalSession>(path, options);
    ASSERT_TRUE(session_->started());
  }

  // Starts tree-demo and returns once the whole listing and the prompt have
  // been shown, the terminal was in single-key mode by the time the prompt
  // appeared, and the program sleeps, waiting.
  void startAtPrompt(const TerminalOptions& options = {}) {
    ASSERT_NO_FATAL_FAILURE(start(options));
    expectWaitingAtThePrompt();
  }

  void expectWaitingAtThePrompt() {
    ASSERT_TRUE(session().waitFor(goldenPrompt(), kLimit)) << screen();
    EXPECT_TRUE(singleKeyMode(session().settings()))
        << "the prompt came before single-key mode";
    EXPECT_NE(screen().find(asShown(goldenLastLine())), std::string::npos);
    expectWaiting();
  }

  // The program sleeps and has not changed its state.
  void expectWaiting() {
    EXPECT_TRUE(Deadline(kLimit).until([&] { return session().asleep(); }))
        << "never slept: spinning?";
    const std::optional<int> change = session().waitForChange(0ms);
    EXPECT_FALSE(change.has_value()) << "did not wait: " << describe(change);
  }

  // Nothing should happen, so nothing can be waited for but time: for
  // `quiet` the program keeps its state and the terminal its single-key
  // mode.
  void expectNothingHappensFor(std::chrono::milliseconds quiet) {
    const std::optional<int> change = session().waitForChange(quiet);
    EXPECT_FALSE(change.has_value()) << describe(change);
    EXPECT_TRUE(singleKeyMode(session().settings()));
  }

  // Back in single-key mode after being continued, and waiting.
  void expectWaitingAgain() {
    EXPECT_TRUE(Deadline(kLimit).until([&] {
      return singleKeyMode(session().settings());
    })) << "single-key mode not taken again";
    expectWaiting();
  }

  // Types `keys` and returns whether they came within the quiet time of
  // the keys typed at `typedAt`, which it then moves on: only then is the
  // drain surely still running for them. A busy machine can hold the test
  // back longer, and the wait may then rightly have ended.
  bool typeInTime(std::string_view keys, Clock::time_point& typedAt) {
    const Clock::time_point previous = typedAt;
    typedAt = Clock::now();
    session().type(keys);
    return Clock::now() - previous < kQuietTime;
  }

  // Stopped by `sig`, with the settings as found.
  void expectStoppedBy(int sig) {
    ASSERT_TRUE(stoppedBy(session().waitForChange(kLimit), sig));
    EXPECT_TRUE(sameSettings(session().settings(), before()));
  }

  // Continued in the foreground, as by `fg`: back in single-key mode with
  // the prompt shown, waiting, and a key ends the wait.
  void foregroundThenEndByAKey() {
    session().foreground();
    ASSERT_TRUE(continued(session().waitForChange(kLimit)));
    EXPECT_TRUE(session().waitFor(goldenPrompt(), kLimit)) << screen();
    expectWaitingAgain();
    session().type("x");
    expectEndedByAKey();
  }

  // Continued in the background, as by `bg`: stopped again at once for
  // input, with the settings as found. The report that it was continued may
  // be overtaken by the stop's.
  void backgroundThenExpectStoppedForInput() {
    session().background();
    std::optional<int> change = session().waitForChange(kLimit);
    if (continued(change)) {
      change = session().waitForChange(kLimit);
    }
    ASSERT_TRUE(stoppedBy(change, SIGTTIN));
    EXPECT_TRUE(sameSettings(session().settings(), before()));
  }

  // Stopped as a background reader with the settings as found and every
  // byte of `typed` unread, and still unread once the job has been ended as
  // a shell ends it: the input was the shell's all along.
  void expectStoppedLeavingTheShellsInput(const std::string& typed) {
    ASSERT_TRUE(stoppedBy(session().waitForChange(kLimit), SIGTTIN));
    EXPECT_TRUE(sameSettings(session().settings(), before()));
    EXPECT_EQ(session().unreadInput(), typed.size()) << "the shell's input";
    killAsAShellDoes()(session());
    EXPECT_TRUE(killedBy(session().waitForExit(kLimit), SIGTERM));
    EXPECT_EQ(session().unreadInput(), typed.size()) << "the shell's input";
  }

  // A wait that a key ended: status 0, the newline the only thing shown after
  // the prompt (no key was echoed), the terminal's settings as they were, and
  // nothing typed left over for the shell.
  void expectEndedByAKey() {
    EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
    EXPECT_EQ(afterPrompt(), "\r\n");
    expectRestored();
  }

  // Ended by `sig`, the settings put back, nothing left for the shell.
  void expectKilledBy(int sig) {
    EXPECT_TRUE(killedBy(session().waitForExit(kLimit), sig));
    expectRestored();
  }

  void expectRestored() {
    EXPECT_TRUE(sameSettings(session().settings(), before()));
    EXPECT_EQ(session().unreadInput(), 0U) << "typed bytes left for the shell";
  }

  // What the terminal showed after the prompt.
  [[nodiscard]] std::string afterPrompt() const {
    const std::string prompt = goldenPrompt();
    const std::size_t at = screen().find(prompt);
    return at == std::string::npos ? screen()
                                   : screen().substr(at + prompt.size());
  }

  TerminalSession& session() { return *session_; }
  [[nodiscard]] const std::string& screen() const { return session_->screen(); }
  [[nodiscard]] const termios& before() const {
    return session_->initialSettings();
  }

 private:
  std::unique_ptr<TerminalSession> session_;
};

TEST_F(TerminalTest, OneKeyEndsTheWaitWithoutEchoAndRestoresTheTerminal) {
  struct Case {
    std::string label;
    TerminalOptions options;
    std::string keys;
  };
  TerminalOptions noInterruptKey;
  noInterruptKey.interruptKeyDisabled = true;
  TerminalOptions nonBlocking;
  nonBlocking.inputNonBlocking = true;
  TerminalOptions ownSession;
  ownSession.newSession = true;
  const std::vector<Case> cases = {
      {"a letter", {}, "x"},
      {"Enter", {}, "\r"},
      {"an arrow key, several bytes", {}, "\x1b[A"},
      {"a long paste in one burst", {}, "x" + paste(150)},
      {"the interrupt key when it is turned off", noInterruptKey, "\x03"},
      {"a letter on a non-blocking terminal", nonBlocking, "x"},
      {"a letter on a terminal that is not the controlling one", ownSession,
       "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NO_FATAL_FAILURE(startAtPrompt(c.options));

    session().type(c.keys);
    expectEndedByAKey();
    if (c.options.inputNonBlocking) {
      EXPECT_NE(session().nonBlockingInputFlags() & O_NONBLOCK, 0)
          << "the shared descriptor's flags were changed";
    }
  }
}

// A key typed early, before the prompt shows, is the key, as scripts that
// type ahead expect; so is a key typed while the prompt waits for a terminal
// that cannot take it yet.
TEST_F(TerminalTest, TypeAheadCountsAsTheKey) {
  {
    SCOPED_TRACE("typed before the program starts");
    TerminalOptions options;
    options.typedBeforeStart = "x";
    ASSERT_NO_FATAL_FAILURE(start(options));
    expectEndedByAKey();
  }
  if (kProbeLibrary == nullptr) {
    GTEST_SKIP() << kNoProbe;
  }
  {
    SCOPED_TRACE("typed while the prompt waits for the terminal");
    Probe probe("hold-prompt");
    ASSERT_NO_FATAL_FAILURE(start(probe.options()));
    ASSERT_TRUE(probe.awaitNotice('p'));
    session().stopOutput();
    probe.goAhead();
    session().type("x");
    ASSERT_TRUE(
        Deadline(kLimit).until([&] { return session().unreadInput() == 1; }));
    expectWaiting();

    session().startOutput();
    expectEndedByAKey();
    EXPECT_EQ(countOf(screen(), goldenPrompt()), 1U) << screen();
  }
}

// Input that keeps coming after the key, with gaps shorter than the quiet
// time, is taken and dropped too, for at most a second after the key. A case
// shows that only when each burst comes within the quiet time of the one
// before; where a busy machine held the test back longer, the wait may
// rightly have ended, and the case is run again.
TEST_F(TerminalTest, InputThatKeepsComingAfterTheKeyNeverReachesTheShell) {
  struct Case {
    std::string label;
    std::vector<std::string> bursts;
    std::chrono::milliseconds gap;  // After one burst has been read.
  };
  const std::vector<Case> cases = {
      {"an escape sequence split over a slow link", {"\x1b", "[A"}, 30ms},
      {"a paste in several bursts",
       {"x" + paste(40), paste(40), paste(40)},
       0ms},
      {"bursts 100 ms apart for 600 ms",
       {"x", "ab", "cd", "ef", "gh", "ij", "kl"},
       100ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Deadline tries(3 * kLimit);
    for (bool inTime = false; !inTime;) {
      ASSERT_FALSE(tries.passed()) << "no run typed its bursts in time";
      ASSERT_NO_FATAL_FAILURE(startAtPrompt());
      inTime = true;
      Clock::time_point typedAt = Clock::now();
      for (std::size_t i = 0; i < c.bursts.size() && inTime; ++i) {
        if (i > 0) {
          ASSERT_TRUE(Deadline(kLimit).until(
              [&] { return session().unreadInput() == 0; }));
          std::this_thread::sleep_for(c.gap);
          const std::optional<int> change = session().waitForChange(0ms);
          // The program read the last burst after it was typed, so a wait
          // that has not been as long as the quiet time since then is still
          // draining.
          if (Clock::now() - typedAt >= kQuietTime) {
            inTime = false;
            break;
          }
          ASSERT_FALSE(change.has_value()) << "the wait ended before burst "
                                           << i << ": " << describe(change);
        }
        inTime = typeInTime(c.bursts[i], typedAt) || i == 0;
      }
      if (inTime) {
        expectEndedByAKey();
      }
    }
  }
}

// One key ends the wait once the quiet time is over, well before the longest
// drain; a key held down, repeating, ends it about a second after the key
// although it never stops.
TEST_F(TerminalTest, TheWaitEndsSoonAfterTheKeyEvenWhileInputKeepsComing) {
  {
    SCOPED_TRACE("a single key");
    Probe probe("drain-limit");
    ASSERT_NO_FATAL_FAILURE(startAtPrompt(probe.options()));
    session().type("x");
    EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
    expectRestored();
    if (kProbeLibrary != nullptr) {
      // The drain's one sleep after a single key asks for the quiet time
      // at most, not for several times it nor for the longest drain: no
      // input comes, so the wait is over when that sleep is.
      ASSERT_TRUE(probe.awaitNotice(';')) << "the drain never slept";
      const std::string& seen = probe.notices();
      const std::size_t at = seen.find('q');
      ASSERT_NE(at, std::string::npos) << seen;
      EXPECT_LE(std::stol(seen.substr(at + 1)), kQuietTime.count()) << seen;
    }
  }
  {
    SCOPED_TRACE("a key held down: a byte every 30 ms for 3 s");
    const Deadline tries(3 * kLimit);
    for (bool inTime = false; !inTime;) {
      ASSERT_FALSE(tries.passed()) << "no run typed its bytes in time";
      ASSERT_NO_FATAL_FAILURE(startAtPrompt());
      const auto pressed = Clock::now();
      Clock::time_point typedAt = pressed;
      std::optional<int> status;
      inTime = true;
      while (inTime && !status.has_value() && Clock::now() - pressed < 3s) {
        inTime = typeInTime("x", typedAt);
        status = session().waitForChange(30ms);
      }
      // A byte later than the quiet time after the one before, or an end
      // seen that late after the last byte, may rightly have ended the wait
      // by the quiet time: the run shows nothing then.
      inTime = inTime &&
               (!status.has_value() || Clock::now() - typedAt < kQuietTime);
      if (!inTime) {
        continue;
      }
      const auto held = Clock::now() - pressed;
      EXPECT_TRUE(exitedWith(status, 0)) << "still waiting after the key was "
                                            "held for 3 s";
      EXPECT_GE(held, 900ms) << "ended before a second was up";
      EXPECT_TRUE(sameSettings(session().settings(), before()));
    }
  }
}

// Every signal that would end the program, from the keyboard or from outside,
// ends it by that signal, as a shell expects, once the terminal's settings
// are back: all of those the program can catch, the real-time ones included.
TEST_F(TerminalTest, SignalsEndTheProgramAfterRestoringTheTerminal) {
  std::vector<SignalCase> cases = {
      {"the interrupt key", typeKey(VINTR), SIGINT},
      {"the quit key", typeKey(VQUIT), SIGQUIT},
      {"the interrupt key right after a letter, in one burst",
       typeKey(VINTR, "x"), SIGINT},
  };
  std::vector<int> ending = {
      SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
      SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
      SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
      SIGPROF, SIGIO,   SIGPWR,    SIGSYS,
  };
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    ending.push_back(sig);
  }
  for (const int sig : ending) {
    cases.push_back({std::string("sent ") + ::strsignal(sig) + " (" +
                         std::to_string(sig) + ")",
                     send(sig), sig});
  }
  const TerminalOptions options = withoutSanitizerSignalHandlers();
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NO_FATAL_FAILURE(startAtPrompt(options));

    c.act(session());
    expectKilledBy(c.signal);
  }
}

// Suspended, the program leaves the terminal as it found it; brought back to
// the foreground, it takes single-key mode again and keeps waiting, as often
// as that happens.
TEST_F(TerminalTest, StopsRestoreTheTerminalAndTheForegroundWaitsAgain) {
  const std::vector<SignalCase> cases = {
      {"the suspend key", typeKey(VSUSP), SIGTSTP},
      {"SIGTSTP", send(SIGTSTP), SIGTSTP},
      {"SIGTTIN", send(SIGTTIN), SIGTTIN},
      {"SIGTTOU", send(SIGTTOU), SIGTTOU},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NO_FATAL_FAILURE(startAtPrompt());

    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(testing::Message() << "stop " << round);
      c.act(session());
      ASSERT_NO_FATAL_FAILURE(expectStoppedBy(c.signal));

      session().foreground();
      ASSERT_TRUE(continued(session().waitForChange(kLimit)));
      expectWaitingAgain();
    }
    session().type("x");
    expectEndedByAKey();
  }
}

// In the background the program waits its turn as any reader of the terminal
// does: it stops for terminal input and leaves the settings alone, and the
// usual ways to end a job end it at once.
TEST_F(TerminalTest, InTheBackgroundItStopsForInputAndJobControlWorks) {
  struct Case {
    std::string label;
    bool startInBackground;  // Otherwise suspended at the prompt first.
    std::function<void()> then;
  };
  const auto killAsAShellDoes = [this] {
    TerminalTest::killAsAShellDoes()(session());
    expectKilledBy(SIGTERM);
  };
  const std::vector<Case> cases = {
      {"started in the background, then kill", true, killAsAShellDoes},
      {"started in the background, then fg", true,
       [this] { foregroundThenEndByAKey(); }},
      {"suspended, then kill", false, killAsAShellDoes},
      {"suspended, then bg: stopped again for input", false,
       [this] {
         ASSERT_NO_FATAL_FAILURE(backgroundThenExpectStoppedForInput());
         session().signal(SIGHUP);
         session().signal(SIGCONT);
         expectKilledBy(SIGHUP);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.startInBackground) {
      TerminalOptions options;
      options.background = true;
      ASSERT_NO_FATAL_FAILURE(start(options));
      ASSERT_TRUE(stoppedBy(session().waitForChange(kLimit), SIGTTIN));
      EXPECT_TRUE(session().waitFor(asShown(goldenLastLine()), kLimit));
      EXPECT_EQ(screen().find(goldenPrompt()), std::string::npos)
          << "the prompt showed in the background";
    } else {
      ASSERT_NO_FATAL_FAILURE(startAtPrompt());
      typeKey(VSUSP)(session());
      ASSERT_TRUE(stoppedBy(session().waitForChange(kLimit), SIGTSTP));
    }
    EXPECT_TRUE(sameSettings(session().settings(), before()));
    c.then();
  }
}

// A background job that cannot be stopped for input (its parent ignores the
// terminal stops) must not take the terminal from the foreground job: the
// settings never change and none of the foreground job's input is taken.
TEST_F(TerminalTest, ABackgroundJobThatCannotStopLeavesTheTerminalAlone) {
  TerminalOptions options;
  options.background = true;
  options.ignoreTerminalStops = true;
  options.typedBeforeStart = "for the shell\n";
  ASSERT_NO_FATAL_FAILURE(start(options));
  const std::size_t typed = options.typedBeforeStart.size();
  ASSERT_TRUE(Deadline(kLimit).until([&] {
    return session().unreadInput() == typed;
  })) << session().unreadInput();

  EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
  EXPECT_TRUE(sameSettings(session().settings(), before()));
  EXPECT_EQ(session().unreadInput(), typed) << "took the foreground's input";
}

// A signal that the shell left ignored stays ignored: the interrupt key does
// not end the program, and the next key ends the wait as usual.
TEST_F(TerminalTest, InterruptIgnoredByTheParentStaysIgnored) {
  TerminalOptions options;
  options.ignoreInterrupt = true;
  ASSERT_NO_FATAL_FAILURE(startAtPrompt(options));

  session().type(keyOf(before().c_cc[VINTR]));
  // Longer than the quiet time, in case the key were taken as the key.
  expectNothingHappensFor(500ms);

  session().type("x");
  expectEndedByAKey();
}

// A signal that the shell left blocked stays blocked for the whole wait: it
// is held pending, the program goes on waiting, and a key ends it as usual.
// It stays blocked through a stop and a continue, in the background and in
// the foreground, so that at no moment can it end the program.
TEST_F(TerminalTest, SignalBlockedByTheParentStaysBlocked) {
  TerminalOptions options;
  options.blockedSignals = {SIGTERM};
  ASSERT_NO_FATAL_FAILURE(startAtPrompt(options));

  session().signal(SIGTERM);
  ASSERT_TRUE(
      Deadline(kLimit).until([&] { return session().pending(SIGTERM); }));
  expectWaiting();
  EXPECT_TRUE(singleKeyMode(session().settings()));

  typeKey(VSUSP)(session());
  ASSERT_NO_FATAL_FAILURE(expectStoppedBy(SIGTSTP));
  EXPECT_TRUE(session().blocks(SIGTERM));
  ASSERT_NO_FATAL_FAILURE(backgroundThenExpectStoppedForInput());
  EXPECT_TRUE(session().blocks(SIGTERM));
  session().foreground();
  ASSERT_TRUE(continued(session().waitForChange(kLimit)));
  expectWaitingAgain();
  EXPECT_TRUE(session().pending(SIGTERM));

  session().type("x");
  expectEndedByAKey();
}

// After the wait the signals are as the program found them: at its exit no
// signal has a handler and none is blocked, as when it started, so that the
// closing newline and whatever follows meet every signal as any program does.
TEST_F(TerminalTest, AfterTheWaitTheSignalsAreAsFound) {
  if (kProbeLibrary == nullptr) {
    GTEST_SKIP() << kNoProbe;
  }
  Probe probe("exit");
  const TerminalOptions options = withoutSanitizerSignalHandlers();
  ASSERT_NO_FATAL_FAILURE(startAtPrompt(probe.options(options)));
  session().type("x");
  expectEndedByAKey();
  EXPECT_EQ(probe.notices(), "ls");
}

// Killed in a way that no program can catch, it leaves the terminal in
// single-key mode, but one in which a shell's next read still waits for
// input instead of finding its end at once.
TEST_F(TerminalTest, AfterSigkillAShellCanStillReadTheTerminal) {
  ASSERT_NO_FATAL_FAILURE(startAtPrompt());
  session().signal(SIGKILL);
  EXPECT_TRUE(killedBy(session().waitForExit(kLimit), SIGKILL));
  EXPECT_GE(session().settings().c_cc[VMIN], 1);
}

// Standard output the terminal, standard input a file: the terminal is left
// alone, and exactly one byte of the file is taken.
TEST_F(TerminalTest, InputFromAFileWithOutputToTheTerminal) {
  const InputFile keys;
  TerminalOptions options;
  options.inputFd = keys.fd();
  ASSERT_NO_FATAL_FAILURE(start(options));

  EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
  EXPECT_EQ(afterPrompt(), "\r\n");
  EXPECT_EQ(keys.offset(), 1);
  EXPECT_TRUE(sameSettings(session().settings(), before()));
}

// Pipes on both sides: the prompt is out before the program blocks on its
// input, exactly one byte is taken, and a non-blocking pipe is waited on
// without spinning and keeps its flags.
TEST_F(TerminalTest, PipesOnBothSidesTakeOneByte) {
  struct Case {
    std::string label;
    bool nonBlocking;
  };
  const std::vector<Case> cases = {
      {"a blocking pipe", false},
      {"a non-blocking pipe", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Pipe in;
    Pipe out;
    if (c.nonBlocking) {
      ASSERT_EQ(::fcntl(in.readEnd(), F_SETFL, O_NONBLOCK), 0);
    }
    const int flags = ::fcntl(in.readEnd(), F_GETFL);
    TerminalOptions options;
    options.inputFd = in.readEnd();
    options.outputFd = out.writeEnd();
    ASSERT_NO_FATAL_FAILURE(start(options));

    std::string written;
    ASSERT_TRUE(Deadline(kLimit).until([&] {
      written += out.take();
      return written.ends_with(goldenPrompt());
    })) << written;
    expectWaiting();

    ASSERT_EQ(::write(in.writeEnd(), "ab", 2), 2);
    EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
    EXPECT_EQ(written + out.take(), goldenOutput());
    EXPECT_EQ(in.take(), "b");
    EXPECT_EQ(::fcntl(in.readEnd(), F_GETFL), flags);
  }
}

// Standard input the terminal, standard output not one (a pipe, a file, a
// socket): nobody sees the prompt, so the program writes exactly what an
// interactive run writes, prompt and newline included, and ends without a
// key. It never touches the terminal: the settings stay as they were, before,
// during and after, it makes no call that sets them, it catches and blocks no
// signal, and the input typed ahead is left for the shell. The pipe is full
// when the prompt comes, which holds the program there for as long as its
// reader does not read, as a full pipe holds any writer.
TEST_F(TerminalTest, OutputThatIsNotATerminalIsWrittenWholeWithoutAKey) {
  enum class Kind { kPipe, kFile, kSocket };
  struct Case {
    std::string label;
    Kind kind;
  };
  const std::vector<Case> cases = {
      {"a pipe that is full when the prompt comes", Kind::kPipe},
      {"a file", Kind::kFile},
      {"a socket", Kind::kSocket},
  };
  const std::string typed = "for the shell\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Pipe pipe;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(),
                                                               std::fclose);
    std::array<int, 2> socket{-1, -1};
    ASSERT_EQ(
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket.data()), 0)
        << std::strerror(errno);
    const auto closeSocket = [&socket] {
      for (int& fd : socket) {
        if (fd >= 0) {
          ::close(fd);
          fd = -1;
        }
      }
    };
    Probe probe("tcsetattr");
    TerminalOptions options;
    options.typedBeforeStart = typed;
    std::size_t filler = 0;
    switch (c.kind) {
      case Kind::kPipe:
        filler = pipe.fillLeaving(goldenListing().size());
        options.outputFd = pipe.writeEnd();
        break;
      case Kind::kFile:
        options.outputFd = ::fileno(file.get());
        break;
      case Kind::kSocket:
        options.outputFd = socket[1];
        break;
    }
    ASSERT_NO_FATAL_FAILURE(start(probe.options(options)));

    std::string written;
    if (c.kind == Kind::kPipe) {
      ASSERT_TRUE(Deadline(kLimit).until([&] {
        return pipe.unread() == filler + goldenListing().size() &&
               session().asleep();
      }));
      EXPECT_TRUE(sameSettings(session().settings(), before()));
      for (const int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP,
                            SIGTTIN, SIGTTOU, SIGCONT, SIGUSR1}) {
        EXPECT_FALSE(session().catches(sig)) << ::strsignal(sig);
        EXPECT_FALSE(session().blocks(sig)) << ::strsignal(sig);
      }
      expectWaiting();
      written = pipe.take().substr(filler);
    }
    const Deadline deadline(kLimit);
    while (!session().ended() && !deadline.passed()) {
      if (c.kind == Kind::kPipe) {
        written += pipe.take();
      }
      static_cast<void>(session().waitForChange(10ms));
    }
    EXPECT_TRUE(exitedWith(session().waitForExit(0ms), 0));
    switch (c.kind) {
      case Kind::kPipe:
        written += pipe.take();
        break;
      case Kind::kFile: {
        std::array<char, 4096> chunk{};
        const ssize_t n =
            ::pread(::fileno(file.get()), chunk.data(), chunk.size(), 0);
        ASSERT_GE(n, 0);
        written.assign(chunk.data(), static_cast<std::size_t>(n));
        break;
      }
      case Kind::kSocket:
        ::close(socket[1]);
        socket[1] = -1;
        ASSERT_TRUE(readUntil(socket[0], written, goldenOutput()));
        break;
    }
    closeSocket();
    EXPECT_EQ(written, goldenOutput());
    EXPECT_TRUE(sameSettings(session().settings(), before()));
    EXPECT_EQ(session().unreadInput(), typed.size()) << "input was taken";
    if (kProbeLibrary != nullptr) {
      EXPECT_EQ(probe.notices(), "l") << "the terminal's settings were set";
    }
  }
}

// Held by a full pipe at the prompt, the program holds no signal back: the
// keys and signals that end a program end it by their default action, with
// nothing of the terminal changed.
TEST_F(TerminalTest, HeldByAFullPipeTheProgramDiesByTheSignal) {
  for (const SignalCase& c : endingCases()) {
    SCOPED_TRACE(c.label);
    Pipe out;
    const std::size_t filler = out.fillLeaving(goldenListing().size());
    TerminalOptions options;
    options.outputFd = out.writeEnd();
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_TRUE(Deadline(kLimit).until([&] {
      return out.unread() == filler + goldenListing().size() &&
             session().asleep();
    }));

    c.act(session());
    expectKilledBy(c.signal);
  }
}

// Output that is not a terminal fails as it fails any writer, again without
// a key: a prompt or a newline that could not be written gives status 1 and
// the message, and a reader that has gone kills the program by SIGPIPE.
TEST_F(TerminalTest, OutputThatIsNotATerminalFailsAsForAnyWriter) {
  struct Case {
    std::string label;
    std::optional<std::size_t> room;  // Else the pipe has no reader.
  };
  const std::vector<Case> cases = {
      {"a non-blocking pipe with no room for the prompt",
       goldenListing().size()},
      {"a non-blocking pipe with no room for the newline",
       goldenOutput().size() - 1},
      {"a pipe whose reader has gone", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Pipe out;
    std::size_t filler = 0;
    if (c.room.has_value()) {
      filler = out.fillLeaving(*c.room);
      ASSERT_EQ(::fcntl(out.writeEnd(), F_SETFL, O_NONBLOCK), 0);
    } else {
      out.closeReadEnd();
    }
    TerminalOptions options;
    options.outputFd = out.writeEnd();
    ASSERT_NO_FATAL_FAILURE(start(options));

    if (c.room.has_value()) {
      EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 1));
      EXPECT_EQ(screen(),
                "tree-demo: error writing the prompt to standard output\r\n");
      EXPECT_EQ(out.take().substr(filler), goldenOutput().substr(0, *c.room));
    } else {
      EXPECT_TRUE(killedBy(session().waitForExit(kLimit), SIGPIPE));
    }
    EXPECT_TRUE(sameSettings(session().settings(), before()));
  }
}

// The ways the terminal can stop taking output just as the prompt is
// written: its output stopped by the stop key, or its buffer left with less
// room than the prompt by a terminal that has stalled.
struct Stall {
  std::string label;
  std::function<void(TerminalSession&)> stall;
  std::function<void(TerminalSession&)> release;
  // Whether it lasts until released; a full buffer may get room back as the
  // terminal passes on what it holds.
  bool lasting;
};

std::vector<Stall> stalls() {
  return {
      {"the output stopped by the stop key",
       [](TerminalSession& session) { session.stopOutput(); },
       [](TerminalSession& session) { session.startOutput(); }, true},
      {"the output buffer full",
       [](TerminalSession& session) { EXPECT_GT(session.fillOutput(), 0U); },
       // Reading the screen drains it.
       [](TerminalSession&) {}, false},
  };
}

// The prompt's write never holds a signal back on a terminal either. The
// probe holds the write between the wait's check that the terminal takes
// output and the write itself, and the terminal stalls right there, so that
// a write that could block would block. The output stays stalled, so acting
// within 5 s tells "acts" from "waits for the output". A key typed while
// the prompt waits for a stopped output is discarded with the restore, as
// any input after the key would be.
TEST_F(TerminalTest, SignalsActWhileTheTerminalTakesNoOutput) {
  if (kProbeLibrary == nullptr) {
    GTEST_SKIP() << kNoProbe;
  }
  std::vector<SignalCase> acts = endingCases();
  acts.push_back({"the suspend key", typeKey(VSUSP), SIGTSTP});
  for (const Stall& stall : stalls()) {
    for (const SignalCase& c : acts) {
      SCOPED_TRACE(stall.label + ", " + c.label);
      Probe probe("hold-prompt");
      ASSERT_NO_FATAL_FAILURE(start(probe.options()));
      ASSERT_TRUE(probe.awaitNotice('p'));
      stall.stall(session());
      probe.goAhead();
      if (stall.lasting) {
        session().type("x");
        ASSERT_TRUE(Deadline(kLimit).until([&] {
          return session().unreadInput() == 1 && session().asleep();
        }));
      }

      c.act(session());
      const std::optional<int> change = session().waitForChange(5s);
      if (c.signal == SIGTSTP) {
        EXPECT_TRUE(stoppedBy(change, c.signal));
      } else {
        EXPECT_TRUE(killedBy(change, c.signal));
      }
      EXPECT_TRUE(sameSettings(session().settings(), before()));
      EXPECT_EQ(session().unreadInput(), 0U) << "the key typed meanwhile";
      session().startOutput();
    }
  }
}

// Once the terminal takes output again, the prompt shows whole and once, and
// the wait goes on as usual; so it does when the terminal takes the prompt in
// parts.
TEST_F(TerminalTest, ThePromptShowsOnceWhenTheTerminalTakesItLate) {
  if (kProbeLibrary == nullptr) {
    GTEST_SKIP() << kNoProbe;
  }
  for (const Stall& stall : stalls()) {
    SCOPED_TRACE(stall.label);
    Probe probe("hold-prompt");
    ASSERT_NO_FATAL_FAILURE(start(probe.options()));
    ASSERT_TRUE(probe.awaitNotice('p'));
    stall.stall(session());
    probe.goAhead();
    ASSERT_TRUE(Deadline(kLimit).until([&] { return session().asleep(); }));

    stall.release(session());
    expectWaitingAtThePrompt();
    session().type("x");
    expectEndedByAKey();
    EXPECT_EQ(countOf(screen(), goldenPrompt()), 1U);
  }
  {
    SCOPED_TRACE("a write that takes only part of the prompt");
    Probe probe("short-prompt");
    ASSERT_NO_FATAL_FAILURE(startAtPrompt(probe.options()));
    session().type("x");
    expectEndedByAKey();
    EXPECT_EQ(countOf(screen(), goldenPrompt()), 1U);
    EXPECT_TRUE(screen().ends_with(goldenPrompt() + "\r\n")) << screen();
  }
}

// A prompt that cannot be written fails the run, but the wait on the terminal
// goes on as usual and ends as usual, settings restored.
TEST_F(TerminalTest, APromptThatCannotBeWrittenFailsTheRunAfterTheWait) {
  if (kProbeLibrary == nullptr) {
    GTEST_SKIP() << kNoProbe;
  }
  Probe probe("fail-prompt");
  ASSERT_NO_FATAL_FAILURE(start(probe.options()));
  ASSERT_TRUE(session().waitFor(asShown(goldenLastLine()), kLimit));
  ASSERT_TRUE(Deadline(kLimit).until(
      [&] { return singleKeyMode(session().settings()); }));
  expectWaiting();

  session().type("x");
  EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 1));
  EXPECT_TRUE(screen().ends_with(
      asShown(goldenLastLine()) +
      "tree-demo: error writing the prompt to standard output\r\n"))
      << screen();
  expectRestored();
}

// On the way out by a signal the settings go back at once, not once the
// output has drained: with the output stopped and another process blocked
// writing to the terminal, a restore that drains would wait, and the signal
// with it, until the output starts again.
TEST_F(TerminalTest, TheRestoreDoesNotWaitForAStoppedOutput) {
  ASSERT_NO_FATAL_FAILURE(startAtPrompt());
  session().stopOutput();
  ASSERT_NO_FATAL_FAILURE(session().startBlockedWriter());

  session().signal(SIGTERM);
  EXPECT_TRUE(killedBy(session().waitForChange(5s), SIGTERM));
  EXPECT_TRUE(sameSettings(session().settings(), before()));
  session().startOutput();
}

// Input that arrives at the last moment, after the wait's last look and
// before the settings go back, is discarded with the restore rather than
// left for the shell; and a signal that comes then, after the wait's last
// check for one, still ends the program by that signal, settings restored.
TEST_F(TerminalTest, WhatComesJustBeforeTheRestoreIsTakenCareOf) {
  if (kProbeLibrary == nullptr) {
    GTEST_SKIP() << kNoProbe;
  }
  // Run by a script, the program is not its group's leader, so its group
  // and not its process id is what the foreground group is compared with.
  struct Run {
    std::string label;
    TerminalOptions options;
    std::string after;  // What follows the prompt on the screen.
  };
  TerminalOptions ownSession;
  ownSession.newSession = true;
  TerminalOptions script;
  script.script = true;
  const std::vector<Run> runs = {
      {"input", {}, "\r\n"},
      {"input, on a terminal that is not the controlling one", ownSession,
       "\r\n"},
      {"input, run by a script", script, "\r\ndone\r\n"},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.label);
    Probe probe("hold-restore");
    ASSERT_NO_FATAL_FAILURE(start(probe.options(run.options)));
    ASSERT_TRUE(session().waitFor(goldenPrompt(), kLimit)) << screen();
    ASSERT_TRUE(Deadline(kLimit).until([&] {
      return singleKeyMode(session().settings()) && session().asleep();
    }));
    session().type("x");
    ASSERT_TRUE(probe.awaitNotice('r')) << "the restore never came";
    session().type("echo leaked\n");
    ASSERT_TRUE(Deadline(kLimit).until([&] {
      return session().unreadInput() == std::strlen("echo leaked\n");
    }));
    probe.goAhead();
    EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
    EXPECT_EQ(afterPrompt(), run.after);
    expectRestored();
  }
  {
    SCOPED_TRACE("SIGTERM at the end of the drain");
    Probe probe("hold-restore");
    ASSERT_NO_FATAL_FAILURE(startAtPrompt(probe.options()));
    session().type("x");
    ASSERT_TRUE(probe.awaitNotice('r')) << "the restore never came";
    session().signal(SIGTERM);
    ASSERT_TRUE(
        Deadline(kLimit).until([&] { return session().pending(SIGTERM); }));
    probe.goAhead();
    expectKilledBy(SIGTERM);
  }
}

// A signal that ends the program and a stop that come together: the ending
// signal wins, as it does for a program without a wait, and the job is never
// reported stopped. The probe holds the restore of the first so that the
// stop is surely pending with it; the bursts are as a lagging link or two
// quick `kill`s deliver them.
TEST_F(TerminalTest, AnEndingSignalWinsOverAStopThatComesWithIt) {
  struct Case {
    std::string label;
    std::vector<Act> acts;
    int signal;
  };
  const std::vector<Case> cases = {
      {"the interrupt key and the suspend key in one burst",
       {[](TerminalSession& session) {
         const termios& keys = session.initialSettings();
         session.type(keyOf(keys.c_cc[VINTR]) + keyOf(keys.c_cc[VSUSP]));
       }},
       SIGINT},
      {"SIGTERM then SIGTSTP", {send(SIGTERM), send(SIGTSTP)}, SIGTERM},
      {"SIGINT then SIGTTOU", {send(SIGINT), send(SIGTTOU)}, SIGINT},
      {"SIGHUP then SIGTSTP", {send(SIGHUP), send(SIGTSTP)}, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NO_FATAL_FAILURE(startAtPrompt());
    for (const Act& act : c.acts) {
      act(session());
    }
    EXPECT_TRUE(killedBy(session().waitForChange(kLimit), c.signal));
    expectRestored();
  }
  if (kProbeLibrary == nullptr) {
    return;
  }
  // The probe holds the program awake, with the signals held back, either
  // in the restore for the first signal or before the prompt's write, while
  // the others are sent; every one is pending when it goes ahead. Of two
  // that end the program, the lower-numbered ends it, as the system itself
  // delivers them.
  struct Held {
    std::string label;
    std::string mode;
    std::vector<int> first;  // Sent, then the restore for it is held.
    std::vector<int> then;   // Sent while the program is held.
    int signal;
  };
  const std::vector<Held> held = {
      {"SIGTSTP pending while the restore for SIGTERM is held",
       "hold-restore",
       {SIGTERM},
       {SIGTSTP},
       SIGTERM},
      {"SIGTSTP pending while the restore for SIGPROF is held",
       "hold-restore",
       {SIGPROF},
       {SIGTSTP},
       SIGPROF},
      {"SIGTERM pending while the restore for SIGTSTP is held",
       "hold-restore",
       {SIGTSTP},
       {SIGTERM},
       SIGTERM},
      {"SIGPROF and SIGTSTP pending together",
       "hold-prompt",
       {},
       {SIGPROF, SIGTSTP},
       SIGPROF},
      {"SIGTERM and SIGHUP pending together",
       "hold-prompt",
       {},
       {SIGTERM, SIGHUP},
       SIGHUP},
      {"SIGUSR2 and SIGUSR1 pending together",
       "hold-prompt",
       {},
       {SIGUSR2, SIGUSR1},
       SIGUSR1},
  };
  for (const Held& c : held) {
    SCOPED_TRACE(c.label);
    Probe probe(c.mode);
    if (c.first.empty()) {
      ASSERT_NO_FATAL_FAILURE(start(probe.options()));
      ASSERT_TRUE(probe.awaitNotice('p')) << "the prompt never came";
    } else {
      ASSERT_NO_FATAL_FAILURE(startAtPrompt(probe.options()));
      for (const int sig : c.first) {
        session().signal(sig);
      }
      ASSERT_TRUE(probe.awaitNotice('r')) << "the restore never came";
    }
    for (const int sig : c.then) {
      session().signal(sig);
    }
    ASSERT_TRUE(Deadline(kLimit).until([&] {
      return std::all_of(c.then.begin(), c.then.end(),
                         [&](int sig) { return session().pending(sig); });
    }));
    probe.goAhead();
    EXPECT_TRUE(killedBy(session().waitForChange(kLimit), c.signal));
    expectRestored();
  }
}

// Two stops that come together make one stop, and one `fg` brings the
// program back, as the system does for any program.
TEST_F(TerminalTest, TwoStopsTogetherNeedOneForeground) {
  ASSERT_NO_FATAL_FAILURE(startAtPrompt());
  session().signal(SIGTSTP);
  session().signal(SIGTTOU);
  ASSERT_NO_FATAL_FAILURE(expectStoppedBy(SIGTSTP));
  foregroundThenEndByAKey();
}

// The wait does not depend on SIGCONT's handler running: with SIGCONT blocked
// by the parent, a program continued in the foreground looks again at where
// it stands and waits for its key.
TEST_F(TerminalTest, SigcontBlockedByTheParentStillWaitsAfterFg) {
  TerminalOptions options;
  options.blockedSignals = {SIGCONT};
  {
    SCOPED_TRACE("started in the background, then fg");
    TerminalOptions inTheBackground = options;
    inTheBackground.background = true;
    ASSERT_NO_FATAL_FAILURE(start(inTheBackground));
    ASSERT_NO_FATAL_FAILURE(expectStoppedBy(SIGTTIN));
    foregroundThenEndByAKey();
  }
  {
    SCOPED_TRACE("suspended, bg, then fg");
    ASSERT_NO_FATAL_FAILURE(startAtPrompt(options));
    typeKey(VSUSP)(session());
    ASSERT_NO_FATAL_FAILURE(expectStoppedBy(SIGTSTP));
    ASSERT_NO_FATAL_FAILURE(backgroundThenExpectStoppedForInput());
    foregroundThenEndByAKey();
  }
}

// `bg` and `fg` in quick succession: whatever moment the background stop
// meets, a program that ends up in the foreground waits there for its key.
TEST_F(TerminalTest, AForegroundRacingTheBackgroundStopEndsUpWaiting) {
  ASSERT_NO_FATAL_FAILURE(startAtPrompt());
  for (int round = 1; round <= 20; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    typeKey(VSUSP)(session());
    // Reports of earlier rounds' stops and continues may come first.
    std::optional<int> change;
    do {
      change = session().waitForChange(kLimit);
    } while (change.has_value() && !stoppedBy(change, SIGTSTP));
    ASSERT_TRUE(stoppedBy(change, SIGTSTP));
    session().background();
    session().foreground();
    ASSERT_TRUE(Deadline(kLimit).until([&] {
      return singleKeyMode(session().settings()) && session().asleep();
    })) << "left stopped in the foreground";
  }
  session().type("x");
  EXPECT_TRUE(Deadline(kLimit).until([&] {
    return session().ended() || session().waitForChange(0ms).has_value();
  }));
  EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
  expectRestored();
}

// With no room to queue a signal (`ulimit -i 0`) the program still ends by
// the signal that ends its wait, the real-time ones included, which cannot
// be raised in the usual way then.
TEST_F(TerminalTest, SignalsEndTheWaitWithNoRoomToQueueThem) {
  TerminalOptions options;
  options.noQueuedSignals = true;
  for (const int sig : {SIGTERM, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(::strsignal(sig));
    ASSERT_NO_FATAL_FAILURE(startAtPrompt(options));
    session().signal(sig);
    expectKilledBy(sig);
  }
}

// Signals that neither end nor stop a program do not end the wait either: a
// resize of the window (SIGWINCH), SIGCHLD, SIGURG, and SIGCONT while the
// program runs in the foreground.
TEST_F(TerminalTest, SignalsThatNeitherEndNorStopLeaveTheWaitAlone) {
  const std::vector<SignalCase> cases = {
      {"the window resized",
       [](TerminalSession& session) { session.resize(30, 100); }, SIGWINCH},
      {"SIGCHLD", send(SIGCHLD), SIGCHLD},
      {"SIGURG", send(SIGURG), SIGURG},
      {"SIGCONT", send(SIGCONT), SIGCONT},
  };
  ASSERT_NO_FATAL_FAILURE(startAtPrompt());
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.label);
    c.act(session());
    ASSERT_TRUE(Deadline(kLimit).until(
        [&] { return !session().pending(c.signal) && session().asleep(); }));
    expectNothingHappensFor(300ms);
  }
  session().type("x");
  expectEndedByAKey();
}

// Once the wait is over SIGCONT is as the program found it: a continue that
// comes while the closing newline waits for a stopped terminal does not make
// that write fail.
TEST_F(TerminalTest, SigcontWhileTheNewlineWaitsIsNoWriteError) {
  ASSERT_NO_FATAL_FAILURE(startAtPrompt());
  session().stopOutput();
  session().type("x");
  // Once the settings are back, the one thing left that can sleep is the
  // newline's write.
  ASSERT_TRUE(Deadline(kLimit).until([&] {
    return sameSettings(session().settings(), before()) && session().asleep();
  }));
  session().signal(SIGCONT);
  session().startOutput();
  EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
  EXPECT_EQ(afterPrompt(), "\r\n");
}

// The program's job is more than the program when it is part of a pipeline or
// run by a script: the end by a signal touches only the program, and a stop
// from the background stops the whole job, as the terminal's SIGTTIN does.
TEST_F(TerminalTest, TheProgramsJobIsMoreThanTheProgram) {
  TerminalOptions options;
  options.sibling = true;
  {
    SCOPED_TRACE("SIGTERM to the program alone");
    ASSERT_NO_FATAL_FAILURE(startAtPrompt(options));
    // Asleep once it has set itself up: only a signal wakes it from there.
    ASSERT_TRUE(Deadline(kLimit).until(
        [&] { return session().siblingState() == 'S'; }));
    session().signal(SIGTERM);
    expectKilledBy(SIGTERM);
    EXPECT_EQ(session().siblingState(), 'S') << "the sibling was touched";
  }
  {
    SCOPED_TRACE("SIGTSTP to the program alone");
    ASSERT_NO_FATAL_FAILURE(startAtPrompt(options));
    ASSERT_TRUE(Deadline(kLimit).until(
        [&] { return session().siblingState() == 'S'; }));
    session().signal(SIGTSTP);
    ASSERT_NO_FATAL_FAILURE(expectStoppedBy(SIGTSTP));
    // A stop sent to the whole job would by now be pending for the sibling
    // or have stopped it; pending is looked at first, as it ends in the stop.
    EXPECT_FALSE(session().siblingPending(SIGTSTP));
    EXPECT_EQ(session().siblingState(), 'S') << "the sibling was stopped";
  }
  {
    SCOPED_TRACE("started in the background");
    TerminalOptions inTheBackground = options;
    inTheBackground.background = true;
    ASSERT_NO_FATAL_FAILURE(start(inTheBackground));
    ASSERT_NO_FATAL_FAILURE(expectStoppedBy(SIGTTIN));
    EXPECT_TRUE(Deadline(kLimit).until([&] {
      return session().siblingState() == 'T';
    })) << "the sibling was not stopped";
  }
  {
    SCOPED_TRACE("run by a script in the foreground");
    TerminalOptions script;
    script.script = true;
    ASSERT_NO_FATAL_FAILURE(start(script));
    ASSERT_TRUE(session().waitFor(goldenPrompt(), kLimit)) << screen();
    EXPECT_TRUE(singleKeyMode(session().settings()));
    session().type("x");
    EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
    EXPECT_EQ(afterPrompt(), "\r\ndone\r\n");
    expectRestored();
  }
}

// Started in the background with SIGTTOU ignored but SIGTTIN at its default,
// the program stops: what counts is SIGTTIN, the signal of a background read.
TEST_F(TerminalTest, InTheBackgroundOnlySigttinCounts) {
  TerminalOptions options;
  options.background = true;
  options.ignoreTerminalOutputStop = true;
  ASSERT_NO_FATAL_FAILURE(start(options));
  ASSERT_NO_FATAL_FAILURE(expectStoppedBy(SIGTTIN));
  foregroundThenEndByAKey();
}

// Stopped at the prompt in a way it cannot catch (SIGSTOP), or suspended,
// then continued in the background: the program puts the settings back before
// it stops as a background reader, writes no prompt from the background, and
// leaves what is typed for the shell meanwhile alone.
TEST_F(TerminalTest, ContinuedInTheBackgroundItRestoresAndStopsAgain) {
  const std::vector<SignalCase> cases = {
      {"SIGSTOP", send(SIGSTOP), SIGSTOP},
      {"the suspend key", typeKey(VSUSP), SIGTSTP},
  };
  const std::string typed = "for the shell\n";
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NO_FATAL_FAILURE(startAtPrompt());
    c.act(session());
    ASSERT_TRUE(stoppedBy(session().waitForChange(kLimit), c.signal));

    ASSERT_NO_FATAL_FAILURE(backgroundThenExpectStoppedForInput());
    session().type(typed);
    ASSERT_TRUE(session().waitFor(asShown(typed), kLimit));
    EXPECT_EQ(session().unreadInput(), typed.size());
    EXPECT_EQ(countOf(screen(), goldenPrompt()), 1U) << screen();

    killAsAShellDoes()(session());
    EXPECT_TRUE(killedBy(session().waitForExit(kLimit), SIGTERM));
    EXPECT_TRUE(sameSettings(session().settings(), before()));
    EXPECT_EQ(session().unreadInput(), typed.size()) << "the shell's input";
  }
}

// A shell with a line editor puts its own settings back when a job stops,
// and then its editor's for its prompt. Stopped by SIGSTOP, which it cannot
// catch, or by the suspend key, the program undoes only its own change, and
// only while it is still there. Continued in the foreground, it finds the
// shell's settings, switches from them again and puts them back at the end,
// and one key ends the wait unseen; continued in the background, it leaves
// the editor's settings alone. Settings that another program sets during
// the wait are left alone too when a signal ends it.
TEST_F(TerminalTest, ItUndoesOnlyItsOwnChangeWhileItIsStillThere) {
  struct Case {
    std::string label;
    SignalCase stop;
    bool foreground;  // Else continued in the background.
  };
  const SignalCase stopSignal{"SIGSTOP", send(SIGSTOP), SIGSTOP};
  const SignalCase suspendKey{"the suspend key", typeKey(VSUSP), SIGTSTP};
  const std::vector<Case> cases = {
      {"SIGSTOP, then fg", stopSignal, true},
      {"the suspend key, then fg", suspendKey, true},
      {"SIGSTOP, then bg", stopSignal, false},
      {"the suspend key, then bg", suspendKey, false},
  };
  TerminalOptions options;
  options.lineEditor = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NO_FATAL_FAILURE(startAtPrompt(options));
    const termios editor = session().lineEditorSettings();
    c.stop.act(session());
    ASSERT_TRUE(stoppedBy(session().waitForChange(kLimit), c.stop.signal));
    // The shell set its editor's settings before it reported the stop.
    ASSERT_TRUE(sameSettings(session().settings(), editor));

    if (c.foreground) {
      foregroundThenEndByAKey();
      continue;
    }
    session().background();
    std::optional<int> change = session().waitForChange(kLimit);
    if (continued(change)) {
      change = session().waitForChange(kLimit);
    }
    ASSERT_TRUE(stoppedBy(change, SIGTTIN));
    EXPECT_TRUE(sameSettings(session().settings(), editor));
    killAsAShellDoes()(session());
    EXPECT_TRUE(killedBy(session().waitForExit(kLimit), SIGTERM));
    EXPECT_TRUE(sameSettings(session().settings(), editor));
  }
  if (kProbeLibrary != nullptr) {
    // SIGSTOP while the program is awake, between its last look at where it
    // stands and its sleep: the continue that `fg` sends comes before the
    // sleep, and still makes the program look again.
    SCOPED_TRACE("SIGSTOP just before the sleep, then fg");
    Probe probe("hold-sleep");
    ASSERT_NO_FATAL_FAILURE(start(probe.options(options)));
    ASSERT_TRUE(probe.awaitNotice('s')) << "the wait never slept";
    session().signal(SIGSTOP);
    ASSERT_TRUE(stoppedBy(session().waitForChange(kLimit), SIGSTOP));
    session().foreground();
    ASSERT_TRUE(continued(session().waitForChange(kLimit)));
    probe.goAhead();
    expectWaitingAgain();
    session().type("x");
    expectEndedByAKey();
  }
  {
    SCOPED_TRACE("the settings changed by another program, then SIGTERM");
    ASSERT_NO_FATAL_FAILURE(startAtPrompt());
    const termios other = session().lineEditorSettings();
    session().setSettings(other);
    session().signal(SIGTERM);
    EXPECT_TRUE(killedBy(session().waitForExit(kLimit), SIGTERM));
    EXPECT_TRUE(sameSettings(session().settings(), other));
  }
}

// Stopped at the prompt, a line typed at the shell, then `bg`: the program
// puts the settings back and stops again as a background reader, and every
// byte typed is still there for the shell. `cat` in the same steps is the
// control.
TEST_F(TerminalTest, ABackgroundContinueKeepsWhatWasTypedForTheShell) {
  struct Case {
    std::string label;
    std::string path;
    SignalCase stop;
  };
  const SignalCase stopSignal{"SIGSTOP", send(SIGSTOP), SIGSTOP};
  const SignalCase suspendKey{"the suspend key", typeKey(VSUSP), SIGTSTP};
  const std::vector<Case> cases = {
      {"tree-demo", TREE_DEMO_PATH, stopSignal},
      {"tree-demo", TREE_DEMO_PATH, suspendKey},
      {"cat, the control", "/bin/cat", stopSignal},
      {"cat, the control", "/bin/cat", suspendKey},
  };
  const std::string typed = "ls\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + ", " + c.stop.label);
    if (c.path == TREE_DEMO_PATH) {
      ASSERT_NO_FATAL_FAILURE(startAtPrompt());
    } else {
      ASSERT_NO_FATAL_FAILURE(start({}, c.path));
      ASSERT_TRUE(Deadline(kLimit).until([&] { return session().asleep(); }));
    }
    c.stop.act(session());
    ASSERT_TRUE(stoppedBy(session().waitForChange(kLimit), c.stop.signal));
    ASSERT_TRUE(
        Deadline(kLimit).until([&] { return !session().inForeground(); }));
    session().type(typed);
    ASSERT_TRUE(Deadline(kLimit).until(
        [&] { return session().unreadInput() == typed.size(); }));

    ASSERT_NO_FATAL_FAILURE(backgroundThenExpectStoppedForInput());
    EXPECT_EQ(session().unreadInput(), typed.size()) << "the shell's input";
  }
}

// The shell takes the terminal with no signal to the program, as one does
// when a job it thinks has ended still runs, and a line is typed: the
// program puts the settings back as it found them, leaves the line for the
// shell, and stops as a background reader rather than ending. With SIGTTIN
// ignored it cannot stop, and ends: what is left of the prompt is nothing,
// so the prompt shows once.
TEST_F(TerminalTest, ATerminalTakenWithoutASignalIsLeftToTheNewForeground) {
  for (const bool ignoreStops : {false, true}) {
    SCOPED_TRACE(ignoreStops ? "SIGTTIN ignored" : "SIGTTIN as usual");
    TerminalOptions options;
    options.ignoreTerminalStops = ignoreStops;
    ASSERT_NO_FATAL_FAILURE(startAtPrompt(options));
    session().takeTerminal();
    ASSERT_TRUE(
        Deadline(kLimit).until([&] { return !session().inForeground(); }));
    const std::string typed = "echo typed\n";
    session().type(typed);

    if (!ignoreStops) {
      expectStoppedLeavingTheShellsInput(typed);
      continue;
    }
    EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
    EXPECT_EQ(countOf(screen(), goldenPrompt()), 1U) << screen();
    EXPECT_EQ(afterPrompt(), "\r\n");
    EXPECT_TRUE(sameSettings(session().settings(), before()));
    EXPECT_EQ(session().unreadInput(), typed.size()) << "the shell's input";
  }
}

// Where the system refuses the background read instead of stopping the
// program, it writes the prompt and the newline as any background writer
// would, the bytes of every run, and ends with status 0, having taken no
// input and changed no setting.
TEST_F(TerminalTest, ARefusedBackgroundReadStillWritesThePrompt) {
  struct Case {
    std::string label;
    TerminalOptions options;
  };
  const std::string typed = "for the shell\n";
  TerminalOptions ignored;
  ignored.background = true;
  ignored.ignoreTerminalStops = true;
  TerminalOptions blocked;
  blocked.background = true;
  blocked.blockedSignals = {SIGTTIN};
  TerminalOptions orphaned;
  orphaned.orphaned = true;
  const std::vector<Case> cases = {
      {"SIGTTIN ignored", ignored},
      {"SIGTTIN blocked", blocked},
      {"an orphaned process group", orphaned},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TerminalOptions options = c.options;
    options.typedBeforeStart = typed;
    ASSERT_NO_FATAL_FAILURE(start(options));

    EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
    EXPECT_EQ(screen(), asShown(typed + goldenOutput()));
    EXPECT_TRUE(sameSettings(session().settings(), before()));
    EXPECT_EQ(session().unreadInput(), typed.size()) << "input was taken";
  }
}

// Standard input a terminal's own end (the master side of a pseudo-terminal),
// which no person types at: what comes from it is what programs on the other
// end write. The program reads it as it reads a pipe: it writes the prompt,
// sleeps, and ends on the first byte, or at once on a read that fails with
// EIO, as one does once the other end has closed. Where the other end is
// another session's controlling terminal, that session's foreground group is
// not taken for the program's job; and no setting of either terminal changes.
TEST_F(TerminalTest, InputFromATerminalsOwnEndIsReadAsAPipeIs) {
  struct Case {
    std::string label;
    bool anotherSession;  // Else the other end is nobody's terminal.
    bool outputThere;     // Else standard output is the session's terminal.
    bool key;             // Else the other end closes.
  };
  const std::vector<Case> cases = {
      {"nobody's terminal, output there too, a byte", false, true, true},
      {"nobody's terminal, output there too, EIO", false, true, false},
      {"nobody's terminal, a byte", false, false, true},
      {"another session's terminal, a byte", true, false, true},
      {"another session's terminal, EIO", true, false, false},
      {"another session's terminal, output there too, a byte", true, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    OtherTerminal other;
    ASSERT_TRUE(other.opened()) << std::strerror(errno);
    // Raw where the output is read there, so that it arrives as written;
    // elsewhere with its line editing, which a switch would turn off.
    if (c.outputThere) {
      ASSERT_TRUE(other.makeRaw());
    }
    if (c.anotherSession) {
      ASSERT_TRUE(other.giveToAnotherSession());
    }
    const termios otherBefore = other.settings();
    TerminalOptions options;
    options.inputFd = other.master();
    if (c.outputThere) {
      options.outputFd = other.master();
    }
    ASSERT_NO_FATAL_FAILURE(start(options));
    std::string written;
    if (c.outputThere) {
      ASSERT_TRUE(readUntil(other.slave(), written, goldenPrompt())) << written;
    } else {
      ASSERT_TRUE(session().waitFor(goldenPrompt(), kLimit)) << screen();
    }
    expectWaiting();
    EXPECT_TRUE(sameSettings(other.settings(), otherBefore));
    EXPECT_TRUE(sameSettings(session().settings(), before()));

    if (c.key) {
      ASSERT_EQ(::write(other.slave(), "xy", 2), 2);
      EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
      if (c.outputThere) {
        EXPECT_TRUE(readUntil(other.slave(), written, goldenOutput()));
        EXPECT_EQ(written, goldenOutput());
      } else {
        EXPECT_EQ(afterPrompt(), "\r\n");
      }
      EXPECT_TRUE(sameSettings(other.settings(), otherBefore));
    } else {
      other.endOtherSession();
      other.closeSlave();
      const std::optional<int> status = session().waitForExit(kLimit);
      EXPECT_TRUE(status.has_value() && WIFEXITED(*status)) << describe(status);
    }
    EXPECT_TRUE(sameSettings(session().settings(), before()));
  }
}

// The program's own description of the terminal cannot be opened, and
// standard input and standard output are different terminals: the prompt
// goes to standard output's terminal, as the listing did, and a key on
// standard input's ends the wait.
TEST_F(TerminalTest, WithoutItsOwnDescriptionThePromptGoesToStandardOutput) {
  if (kProbeLibrary == nullptr) {
    GTEST_SKIP() << kNoProbe;
  }
  OtherTerminal output;
  ASSERT_TRUE(output.opened()) << std::strerror(errno);
  Probe probe("no-own-output");
  TerminalOptions options;
  options.outputFd = output.slave();
  ASSERT_NO_FATAL_FAILURE(start(probe.options(options)));
  const std::string shown = asShown(goldenOutput());
  std::string written;
  ASSERT_TRUE(
      readUntil(output.master(), written, shown.substr(0, shown.size() - 2)))
      << written;
  EXPECT_TRUE(singleKeyMode(session().settings()));
  expectWaiting();

  session().type("x");
  EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
  EXPECT_TRUE(readUntil(output.master(), written, shown));
  EXPECT_EQ(written, shown);
  EXPECT_EQ(screen().find(goldenPrompt()), std::string::npos) << screen();
  expectRestored();
}

// Standard output alone on a terminal's own end, standard input the
// session's terminal: opened anew, that end would make another terminal, so
// the program writes the prompt there itself, as it wrote the listing, also
// where the pseudo-terminal's number is 0, the first one's; and a key on the
// session's terminal ends the wait.
TEST_F(TerminalTest, OutputAloneOnATerminalsOwnEndGetsThePrompt) {
  struct Case {
    std::string label;
    std::string probe;  // Empty: no probe.
  };
  const std::vector<Case> cases = {
      {"a pseudo-terminal's own end", ""},
      {"a pseudo-terminal's own end, number 0", "pty-number-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (!c.probe.empty() && kProbeLibrary == nullptr) {
      continue;
    }
    OtherTerminal output;
    ASSERT_TRUE(output.opened()) << std::strerror(errno);
    ASSERT_TRUE(output.makeRaw());
    const Probe probe(c.probe);
    TerminalOptions options;
    options.outputFd = output.master();
    ASSERT_NO_FATAL_FAILURE(
        start(c.probe.empty() ? options : probe.options(options)));
    std::string written;
    ASSERT_TRUE(readUntil(output.slave(), written, goldenPrompt())) << written;
    EXPECT_TRUE(singleKeyMode(session().settings()));
    expectWaiting();

    session().type("x");
    EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
    EXPECT_TRUE(readUntil(output.slave(), written, goldenOutput()));
    EXPECT_EQ(written, goldenOutput());
    expectRestored();
  }
}

// What is left of the prompt once the program finds that it cannot wait its
// turn in the background is written after the wait, with every signal back
// as found, so that a terminal with `tostop` stops the program by SIGTTOU,
// as it stops any background writer; so it is with standard output
// unbuffered, which writes at once. The probe holds the prompt's write while
// the terminal's output is stopped, so that none of the prompt goes out in
// the wait; the shell then takes the terminal, and a continue wakes the
// program to find itself in the background, with SIGTTIN blocked.
TEST_F(TerminalTest, WhatIsLeftOfThePromptWaitsUntilTheSignalsAreBack) {
  if (kProbeLibrary == nullptr) {
    GTEST_SKIP() << kNoProbe;
  }
  for (const bool unbuffered : {false, true}) {
    SCOPED_TRACE(unbuffered ? "standard output unbuffered"
                            : "standard output buffered");
    Probe probe(unbuffered ? "unbuffered,hold-prompt" : "hold-prompt");
    TerminalOptions options;
    options.blockedSignals = {SIGTTIN};
    options.stopBackgroundOutput = true;
    ASSERT_NO_FATAL_FAILURE(start(probe.options(options)));
    ASSERT_TRUE(probe.awaitNotice('p'));
    session().stopOutput();
    probe.goAhead();
    // A continue that came before the wait's sleep would wake nothing.
    ASSERT_TRUE(
        Deadline(kLimit).until([&] { return session().asleepInTheWait(); }));
    session().takeTerminal();
    ASSERT_TRUE(
        Deadline(kLimit).until([&] { return !session().inForeground(); }));
    session().signal(SIGCONT);

    ASSERT_NO_FATAL_FAILURE(expectStoppedBy(SIGTTOU));
    session().startOutput();
    session().foreground();
    EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
    EXPECT_EQ(countOf(screen(), goldenPrompt()), 1U) << screen();
    EXPECT_TRUE(screen().ends_with(goldenPrompt() + "\r\n")) << screen();
    EXPECT_TRUE(sameSettings(session().settings(), before()));
  }
}

// Input that goes between the sleep that said it was there and the read (the
// interrupt key's flush takes it, or another reader) holds nothing back: the
// read finds none, the wait sleeps again, and a signal still ends it at once.
// The probe makes the first read of the terminal find its input discarded.
TEST_F(TerminalTest, InputGoneBeforeTheReadHoldsBackNoSignal) {
  if (kProbeLibrary == nullptr) {
    GTEST_SKIP() << kNoProbe;
  }
  Probe probe("flush-before-read");
  ASSERT_NO_FATAL_FAILURE(startAtPrompt(probe.options()));
  session().type("x");
  ASSERT_TRUE(probe.awaitNotice('k')) << "the read never came";
  ASSERT_TRUE(Deadline(kLimit).until([&] {
    return session().asleepInTheWait();
  })) << "held in the read";
  session().signal(SIGTERM);
  expectKilledBy(SIGTERM);
}

// The restore discards input and nothing else: another writer's output that
// is still on its way to the terminal when the program flushes survives it.
// And a shell that takes the terminal just after the settings are back keeps
// the line typed for it: nothing that can be slow stands between the look at
// the terminal's foreground group and the flush (the probe would make the
// first call of getpgrp after the restore the moment the shell takes it).
TEST_F(TerminalTest, TheRestoreDiscardsOnlyTheForegroundsInput) {
  if (kProbeLibrary == nullptr) {
    GTEST_SKIP() << kNoProbe;
  }
  {
    SCOPED_TRACE("another writer's output on its way to the terminal");
    Probe probe("hold-flush");
    ASSERT_NO_FATAL_FAILURE(startAtPrompt(probe.options()));
    session().type("x");
    ASSERT_TRUE(probe.awaitNotice('f')) << "the flush never came";
    // Past what the terminal's own end takes in, the line waits on its way.
    const std::string filler(4096, 'f');
    session().writeAsAnotherProgram(filler + "another writer\n");
    probe.goAhead();
    ASSERT_TRUE(probe.awaitNotice('F'));
    EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
    EXPECT_EQ(afterPrompt(), filler + asShown("another writer\n\n"));
    expectRestored();
  }
  {
    SCOPED_TRACE("the shell takes the terminal just after the restore");
    Probe probe("take-after-restore");
    ASSERT_NO_FATAL_FAILURE(startAtPrompt(probe.options()));
    session().type("x");
    ASSERT_TRUE(Deadline(kLimit).until([&] {
      return session().ended() || session().waitForChange(0ms).has_value() ||
             probe.notices().find('g') != std::string::npos;
    }));
    const std::string typed = "echo typed\n";
    const bool taken = probe.notices().find('g') != std::string::npos;
    if (taken) {
      session().type(typed);
      ASSERT_TRUE(Deadline(kLimit).until(
          [&] { return session().unreadInput() == typed.size(); }));
      probe.goAhead();
    }
    EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
    EXPECT_TRUE(sameSettings(session().settings(), before()));
    EXPECT_EQ(session().unreadInput(), taken ? typed.size() : 0U)
        << "the shell's line";
  }
}

// A parent that leaves every descriptor from 3 to 1023 open: the program's
// own description of the terminal would be 1024, past what its sleep can
// watch, so the prompt goes by standard output; it shows, and a key ends the
// run. A bound that is off by one shows in a build with the sanitizers or
// with _FORTIFY_SOURCE, which stop the program there.
TEST_F(TerminalTest, WithDescriptorsUpTo1023OpenThePromptShowsAndAKeyEndsIt) {
  TerminalOptions options;
  options.fillDescriptors = true;
  ASSERT_NO_FATAL_FAILURE(startAtPrompt(options));
  session().type("x");
  expectEndedByAKey();
}

// A signal caught in the drain's last sleep, just as its deadline passes,
// still ends the program by that signal: the probe slows that sleep so that
// the signal always comes then.
TEST_F(TerminalTest, ASignalCaughtAsTheDrainEndsStillEndsTheProgram) {
  if (kProbeLibrary == nullptr) {
    GTEST_SKIP() << kNoProbe;
  }
  Probe probe("slow-drain");
  ASSERT_NO_FATAL_FAILURE(startAtPrompt(probe.options()));
  session().type("x");
  ASSERT_TRUE(probe.awaitNotice('d')) << "the drain never slept";
  session().signal(SIGTERM);
  ASSERT_TRUE(
      Deadline(kLimit).until([&] { return session().pending(SIGTERM); }));
  probe.goAhead();
  expectKilledBy(SIGTERM);
}

// A stop and a `bg` that land between the wait's look at where it stands and
// its switch of the terminal leave the switch made from the background. The
// program puts the settings back at once, keeps what was typed for the shell
// meanwhile, and stops as a background reader.
TEST_F(TerminalTest, ASwitchThatLandsInTheBackgroundIsUndone) {
  if (kProbeLibrary == nullptr) {
    GTEST_SKIP() << kNoProbe;
  }
  Probe probe("switch-in-background");
  ASSERT_NO_FATAL_FAILURE(start(probe.options()));
  ASSERT_TRUE(probe.awaitNotice('b'));
  const std::string typed = "for the shell\n";
  session().type(typed);
  ASSERT_TRUE(session().waitFor(asShown(typed), kLimit));
  probe.goAhead();

  expectStoppedLeavingTheShellsInput(typed);
}

// After the key the drain sleeps between the bytes that keep coming, as it
// does before the key: a key held down for 600 ms costs the program a few
// milliseconds of processor time, not the whole time. The bound is generous.
TEST_F(TerminalTest, TheDrainSleeps) {
  const Deadline tries(3 * kLimit);
  for (bool inTime = false; !inTime;) {
    ASSERT_FALSE(tries.passed()) << "no run typed its bytes in time";
    ASSERT_NO_FATAL_FAILURE(startAtPrompt());
    Clock::time_point typedAt = Clock::now();
    session().type("x");
    const auto used = session().cpuTime();
    const Deadline held(600ms);
    inTime = true;
    while (inTime && !held.passed()) {
      const std::optional<int> change = session().waitForChange(30ms);
      // The wait may rightly have ended if the test was held back past the
      // quiet time: that run shows nothing.
      inTime = Clock::now() - typedAt < kQuietTime;
      if (inTime) {
        ASSERT_FALSE(change.has_value()) << describe(change);
        inTime = typeInTime("x", typedAt);
      }
    }
    if (inTime) {
      EXPECT_LT(session().cpuTime() - used, 200ms) << "spinning in the drain?";
      expectEndedByAKey();
    }
  }
}

// No state in which the program waits keeps it running: in each, over a
// second of waiting, it uses next to no processor time, where a loop that
// turns without sleeping takes all of a processor's ticks that it can get.
// The programs wait side by side, so that one second covers them all; the
// bound, in clock ticks, is generous.
TEST_F(TerminalTest, NoWaitTurnsWithoutSleeping) {
  // A waiting program and what it waits on, kept until the end of the test.
  struct Waiting {
    std::unique_ptr<Pipe> in;
    std::unique_ptr<Pipe> out;
    std::unique_ptr<OtherTerminal> other;
    std::unique_ptr<Probe> probe;
    std::unique_ptr<TerminalSession> session;
  };
  struct Case {
    std::string label;
    std::function<void(Waiting&)> reach;
  };
  const auto run = [](Waiting& w, const TerminalOptions& options) {
    w.session = std::make_unique<TerminalSession>(TREE_DEMO_PATH, options);
    ASSERT_TRUE(w.session->started());
  };
  const auto atThePrompt = [&run](const TerminalOptions& options) {
    return [&run, options](Waiting& w) {
      ASSERT_NO_FATAL_FAILURE(run(w, options));
      ASSERT_TRUE(w.session->waitFor(goldenPrompt(), kLimit));
      ASSERT_TRUE(Deadline(kLimit).until([&] {
        return singleKeyMode(w.session->settings()) && w.session->asleep();
      }));
    };
  };
  const auto onPipes = [&run](bool nonBlocking) {
    return [&run, nonBlocking](Waiting& w) {
      w.in = std::make_unique<Pipe>();
      w.out = std::make_unique<Pipe>();
      if (nonBlocking) {
        ASSERT_EQ(::fcntl(w.in->readEnd(), F_SETFL, O_NONBLOCK), 0);
      }
      TerminalOptions options;
      options.inputFd = w.in->readEnd();
      options.outputFd = w.out->writeEnd();
      ASSERT_NO_FATAL_FAILURE(run(w, options));
      std::string written;
      ASSERT_TRUE(Deadline(kLimit).until([&] {
        written += w.out->take();
        return written.ends_with(goldenPrompt()) && w.session->asleep();
      }));
    };
  };
  const auto onAnOwnEnd = [&run](bool anotherSession) {
    return [&run, anotherSession](Waiting& w) {
      w.other = std::make_unique<OtherTerminal>();
      ASSERT_TRUE(w.other->opened());
      if (anotherSession) {
        ASSERT_TRUE(w.other->giveToAnotherSession());
      }
      TerminalOptions options;
      options.inputFd = w.other->master();
      ASSERT_NO_FATAL_FAILURE(run(w, options));
      ASSERT_TRUE(w.session->waitFor(goldenPrompt(), kLimit));
      ASSERT_TRUE(Deadline(kLimit).until([&] { return w.session->asleep(); }));
    };
  };
  TerminalOptions blockedTerm;
  blockedTerm.blockedSignals = {SIGTERM};
  TerminalOptions ownSession;
  ownSession.newSession = true;
  TerminalOptions nonBlocking;
  nonBlocking.inputNonBlocking = true;
  TerminalOptions manyDescriptors;
  manyDescriptors.fillDescriptors = true;
  std::vector<Case> cases = {
      {"at the prompt", atThePrompt({})},
      {"at the prompt, a blocked SIGTERM pending",
       [&](Waiting& w) {
         ASSERT_NO_FATAL_FAILURE(atThePrompt(blockedTerm)(w));
         w.session->signal(SIGTERM);
         ASSERT_TRUE(Deadline(kLimit).until([&] {
           return w.session->pending(SIGTERM) && w.session->asleep();
         }));
       }},
      {"on a terminal that is not the controlling one",
       atThePrompt(ownSession)},
      {"on a non-blocking terminal", atThePrompt(nonBlocking)},
      {"with descriptors up to 1023 open", atThePrompt(manyDescriptors)},
      {"continued in the foreground after SIGSTOP, under a line editor",
       [&](Waiting& w) {
         TerminalOptions options;
         options.lineEditor = true;
         ASSERT_NO_FATAL_FAILURE(atThePrompt(options)(w));
         w.session->signal(SIGSTOP);
         ASSERT_TRUE(stoppedBy(w.session->waitForChange(kLimit), SIGSTOP));
         w.session->foreground();
         ASSERT_TRUE(continued(w.session->waitForChange(kLimit)));
         ASSERT_TRUE(Deadline(kLimit).until([&] {
           return singleKeyMode(w.session->settings()) && w.session->asleep();
         }));
       }},
      {"output a pipe that is full when the prompt comes",
       [&](Waiting& w) {
         w.out = std::make_unique<Pipe>();
         const std::size_t filler = w.out->fillLeaving(goldenListing().size());
         TerminalOptions options;
         options.outputFd = w.out->writeEnd();
         ASSERT_NO_FATAL_FAILURE(run(w, options));
         ASSERT_TRUE(Deadline(kLimit).until([&] {
           return w.out->unread() == filler + goldenListing().size() &&
                  w.session->asleep();
         }));
       }},
      {"input a blocking pipe", onPipes(false)},
      {"input a non-blocking pipe", onPipes(true)},
      {"input the own end of nobody's terminal", onAnOwnEnd(false)},
      {"input the own end of another session's terminal", onAnOwnEnd(true)},
  };
  if (kProbeLibrary != nullptr) {
    cases.push_back({"the prompt held by a stopped output", [&](Waiting& w) {
                       w.probe = std::make_unique<Probe>("hold-prompt");
                       ASSERT_NO_FATAL_FAILURE(run(w, w.probe->options()));
                       ASSERT_TRUE(w.probe->awaitNotice('p'));
                       w.session->stopOutput();
                       w.probe->goAhead();
                       ASSERT_TRUE(Deadline(kLimit).until(
                           [&] { return w.session->asleepInTheWait(); }));
                     }});
  }
  std::vector<Waiting> waiting(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].label);
    ASSERT_NO_FATAL_FAILURE(cases[i].reach(waiting[i]));
  }
  std::vector<long> ticksBefore;
  ticksBefore.reserve(waiting.size());
  for (const Waiting& w : waiting) {
    ticksBefore.push_back(w.session->cpuTicks());
  }
  // Not a wait for anything: the span over which the ticks are counted.
  std::this_thread::sleep_for(1s);
  const long bound = ::sysconf(_SC_CLK_TCK) / 4;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].label);
    const std::optional<int> change = waiting[i].session->waitForChange(0ms);
    EXPECT_FALSE(change.has_value()) << describe(change);
    EXPECT_LE(waiting[i].session->cpuTicks() - ticksBefore[i], bound)
        << "ticks in a second of waiting: spinning?";
  }
}

// A hangup, the terminal's other end closed as closing its window does,
// ends the wait at once: the end of input is no key, so no drain follows it,
// whose first sleep the probe would report. So it does on a terminal that is
// not the controlling one, instead of spinning on a terminal that reads as
// ended.
TEST_F(TerminalTest, AHangupEndsTheWaitWithoutADrain) {
  struct Case {
    std::string label;
    TerminalOptions options;
  };
  TerminalOptions ownSession;
  ownSession.newSession = true;
  const std::vector<Case> cases = {
      {"the controlling terminal", {}},
      {"a terminal that is not the controlling one", ownSession},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Probe probe("slow-drain");
    ASSERT_NO_FATAL_FAILURE(startAtPrompt(probe.options(c.options)));
    session().hangUp();
    ASSERT_TRUE(Deadline(kLimit).until([&] {
      return session().ended() || session().waitForChange(0ms).has_value() ||
             probe.notices().find('d') != std::string::npos;
    }));
    const bool drained = probe.notices().find('d') != std::string::npos;
    EXPECT_FALSE(drained) << "the hangup was taken for a key";
    if (drained) {
      probe.goAhead();
    }
    const std::optional<int> status = session().waitForExit(kLimit);
    EXPECT_TRUE(status.has_value() && WIFEXITED(*status)) << describe(status);
  }
}

// Input that is not a terminal, made non-blocking: the one-byte wait keeps the
// signals that the caller blocked blocked while it sleeps.
TEST_F(TerminalTest, TheOneByteWaitKeepsBlockedSignalsBlocked) {
  Pipe in;
  Pipe out;
  ASSERT_EQ(::fcntl(in.readEnd(), F_SETFL, O_NONBLOCK), 0);
  TerminalOptions options;
  options.inputFd = in.readEnd();
  options.outputFd = out.writeEnd();
  options.blockedSignals = {SIGTERM};
  ASSERT_NO_FATAL_FAILURE(start(options));
  std::string written;
  ASSERT_TRUE(Deadline(kLimit).until([&] {
    written += out.take();
    return written.ends_with(goldenPrompt()) && session().asleep();
  }));

  session().signal(SIGTERM);
  ASSERT_TRUE(
      Deadline(kLimit).until([&] { return session().pending(SIGTERM); }));
  expectWaiting();
  ASSERT_EQ(::write(in.writeEnd(), "a", 1), 1);
  EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
}

}  // namespace
}  // namespace tree_test
