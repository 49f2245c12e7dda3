// SPDX-License-Identifier: MIT
// Tests of the key-press wait as a person meets it: tree-demo started from a
// shell on a terminal of its own, as the foreground job or in the background,
// with keys typed into it, signals sent to it and job control used on it, and
// with pipes, a socket or a file in place of the terminal on one side.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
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

bool singleKeyMode(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO)) == 0;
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

  // Starts tree-demo on a fresh terminal, leaving any earlier one.
  void start(const TerminalOptions& options = {}) {
    session_.reset();
    session_ = std::make_unique<TerminalSession>(TREE_DEMO_PATH, options);
    ASSERT_TRUE(session_->started());
  }

  // Starts tree-demo and returns once the whole listing and the prompt have
  // been shown, the terminal was in single-key mode by the time the prompt
  // appeared, and the program sleeps, waiting.
  void startAtPrompt(const TerminalOptions& options = {}) {
    ASSERT_NO_FATAL_FAILURE(start(options));
    expectWaitingAtThePrompt();
  }

  // Starts tree-demo writing to `out`, filled beforehand with `filler` bytes
  // so that the listing fits and the prompt does not, and returns once the
  // listing is in the pipe and the terminal in single-key mode: the program
  // is held just after the listing.
  void startWithThePromptHeldBack(Pipe& out, std::size_t& filler,
                                  bool nonBlocking = false) {
    filler = out.fillLeaving(goldenListing().size());
    if (nonBlocking) {
      ASSERT_EQ(::fcntl(out.writeEnd(), F_SETFL, O_NONBLOCK), 0);
    }
    TerminalOptions options;
    options.outputFd = out.writeEnd();
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_TRUE(Deadline(kLimit).until(
        [&] { return out.unread() == filler + goldenListing().size(); }));
    ASSERT_TRUE(Deadline(kLimit).until([&] {
      return singleKeyMode(session().settings());
    })) << "the prompt came before single-key mode";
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

  // Back in single-key mode after being continued, and waiting.
  void expectWaitingAgain() {
    EXPECT_TRUE(Deadline(kLimit).until([&] {
      return singleKeyMode(session().settings());
    })) << "single-key mode not taken again";
    expectWaiting();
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
// type ahead expect; so is a key typed while the prompt waits for an output
// that cannot take it yet.
TEST_F(TerminalTest, TypeAheadCountsAsTheKey) {
  {
    SCOPED_TRACE("typed before the program starts");
    TerminalOptions options;
    options.typedBeforeStart = "x";
    ASSERT_NO_FATAL_FAILURE(start(options));
    expectEndedByAKey();
  }
  {
    SCOPED_TRACE("typed while the prompt waits for the output");
    Pipe out;
    std::size_t filler = 0;
    ASSERT_NO_FATAL_FAILURE(startWithThePromptHeldBack(out, filler));
    session().type("x");
    ASSERT_TRUE(
        Deadline(kLimit).until([&] { return session().unreadInput() == 1; }));
    expectWaiting();

    std::string written = out.take().substr(filler);
    ASSERT_TRUE(Deadline(kLimit).until([&] {
      written += out.take();
      return session().ended() || session().waitForChange(0ms).has_value();
    }));
    EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
    EXPECT_EQ(written + out.take(), goldenOutput());
    EXPECT_EQ(screen(), "") << "the key was echoed";
    expectRestored();
  }
}

// Input that keeps coming after the key, with gaps shorter than the quiet
// time, is taken and dropped too, for at most a second after the key.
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
    ASSERT_NO_FATAL_FAILURE(startAtPrompt());

    for (std::size_t i = 0; i < c.bursts.size(); ++i) {
      if (i > 0) {
        ASSERT_TRUE(Deadline(kLimit).until(
            [&] { return session().unreadInput() == 0; }));
        std::this_thread::sleep_for(c.gap);
        const std::optional<int> change = session().waitForChange(0ms);
        ASSERT_FALSE(change.has_value())
            << "the wait ended before burst " << i << ": " << describe(change);
      }
      session().type(c.bursts[i]);
    }
    expectEndedByAKey();
  }
}

// One key ends the wait once the quiet time is over, well before the longest
// drain; a key held down, repeating, ends it about a second after the key
// although it never stops.
TEST_F(TerminalTest, TheWaitEndsSoonAfterTheKeyEvenWhileInputKeepsComing) {
  {
    SCOPED_TRACE("a single key");
    ASSERT_NO_FATAL_FAILURE(startAtPrompt());
    const auto typed = std::chrono::steady_clock::now();
    session().type("x");
    EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
    EXPECT_LT(std::chrono::steady_clock::now() - typed, 700ms);
    expectRestored();
  }
  {
    SCOPED_TRACE("a key held down: a byte every 30 ms for 3 s");
    ASSERT_NO_FATAL_FAILURE(startAtPrompt());
    const auto pressed = std::chrono::steady_clock::now();
    std::optional<int> status;
    while (!status.has_value() &&
           std::chrono::steady_clock::now() - pressed < 3s) {
      session().type("x");
      status = session().waitForChange(30ms);
    }
    const auto held = std::chrono::steady_clock::now() - pressed;
    EXPECT_TRUE(exitedWith(status, 0)) << "still waiting after the key was "
                                          "held for 3 s";
    EXPECT_GE(held, 900ms) << "ended before a second was up";
    EXPECT_TRUE(sameSettings(session().settings(), before()));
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
  TerminalOptions options;
  // The sanitizers answer these signals with reports of their own; here the
  // program must meet them with the system's default action, as it does in a
  // build without them.
  options.environment = {
      "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
      "handle_sigill=0",
      "UBSAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
      "handle_sigill=0",
  };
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
      ASSERT_TRUE(stoppedBy(session().waitForChange(kLimit), c.signal));
      EXPECT_TRUE(sameSettings(session().settings(), before()));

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
  // What `kill %1` sends to a stopped job.
  const auto killAsAShellDoes = [this] {
    session().signal(SIGTERM);
    session().signal(SIGCONT);
    expectKilledBy(SIGTERM);
  };
  const std::vector<Case> cases = {
      {"started in the background, then kill", true, killAsAShellDoes},
      {"started in the background, then fg", true,
       [this] {
         session().foreground();
         ASSERT_TRUE(continued(session().waitForChange(kLimit)));
         expectWaitingAtThePrompt();
         session().type("x");
         expectEndedByAKey();
       }},
      {"suspended, then kill", false, killAsAShellDoes},
      {"suspended, then bg: stopped again for input", false,
       [this] {
         session().background();
         // It stops again at once, so the report that it was continued may
         // be overtaken by the stop's.
         std::optional<int> change = session().waitForChange(kLimit);
         if (continued(change)) {
           change = session().waitForChange(kLimit);
         }
         ASSERT_TRUE(stoppedBy(change, SIGTTIN));
         EXPECT_TRUE(sameSettings(session().settings(), before()));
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
  // Nothing should happen, so nothing can be waited for but time: longer
  // than the quiet time, in case the key were taken as the key.
  const std::optional<int> change = session().waitForChange(500ms);
  EXPECT_FALSE(change.has_value()) << describe(change);
  EXPECT_TRUE(singleKeyMode(session().settings()));

  session().type("x");
  expectEndedByAKey();
}

// A signal that the shell left blocked stays blocked for the whole wait: it
// is held pending, the program goes on waiting, and a key ends it as usual.
TEST_F(TerminalTest, SignalBlockedByTheParentStaysBlocked) {
  TerminalOptions options;
  options.blockedSignals = {SIGTERM};
  ASSERT_NO_FATAL_FAILURE(startAtPrompt(options));

  session().signal(SIGTERM);
  ASSERT_TRUE(
      Deadline(kLimit).until([&] { return session().pending(SIGTERM); }));
  expectWaiting();
  EXPECT_TRUE(singleKeyMode(session().settings()));

  session().type("x");
  expectEndedByAKey();
}

// After the wait the signals are as the program found them: the closing
// newline, written into a socket whose reader has gone, kills the program by
// SIGPIPE as it would any program.
TEST_F(TerminalTest, AfterTheWaitTheSignalsAreAsFound) {
  std::array<int, 2> ends{-1, -1};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()),
            0)
      << std::strerror(errno);
  TerminalOptions options;
  options.outputFd = ends[1];
  ASSERT_NO_FATAL_FAILURE(start(options));
  ::close(ends[1]);
  std::string written;
  ASSERT_TRUE(readUntil(ends[0], written, goldenPrompt())) << written;
  EXPECT_EQ(written, goldenOutput().substr(0, goldenOutput().size() - 1));
  expectWaiting();
  ASSERT_EQ(::shutdown(ends[0], SHUT_RD), 0) << std::strerror(errno);

  session().type("x");
  expectKilledBy(SIGPIPE);
  ::close(ends[0]);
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

// Input that arrives at the last moment, after the wait's last look and
// before the settings go back, is discarded with the restore rather than
// left for the shell.
TEST_F(TerminalTest, InputPendingAtTheRestoreIsDiscarded) {
#ifndef TREE_RESTORE_RACE_LIBRARY
  GTEST_SKIP() << "a sanitizer runtime in the program answers tcsetattr "
                  "before a preloaded library can";
#else
  Pipe acks;
  Pipe notices;
  TerminalOptions options;
  options.passedFds = {acks.readEnd(), notices.writeEnd()};
  options.environment = {
      std::string("LD_PRELOAD=") + TREE_RESTORE_RACE_LIBRARY,
      "TREE_TEST_RESTORE_RACE=1",
      // The sanitizer runtime wants to be the first library loaded.
      "ASAN_OPTIONS=verify_asan_link_order=0",
  };
  ASSERT_NO_FATAL_FAILURE(startAtPrompt(options));

  session().type("x");
  std::string notice;
  ASSERT_TRUE(readUntil(notices.readEnd(), notice, "r"))
      << "the restore never came";
  session().type("echo leaked\n");
  ASSERT_TRUE(Deadline(kLimit).until(
      [&] { return session().unreadInput() == std::strlen("echo leaked\n"); }));
  ASSERT_EQ(::write(acks.writeEnd(), "a", 1), 1);
  expectEndedByAKey();
#endif
}

// Standard output a pipe, standard input the terminal: the listing and the
// prompt go down the pipe, byte for byte, and the key is taken as usual. The
// pipe is filled beforehand so that the prompt cannot be written yet: that
// holds the program just after the listing, where the terminal must already
// be in single-key mode.
TEST_F(TerminalTest, OutputToAPipeWithInputFromTheTerminal) {
  Pipe out;
  std::size_t filler = 0;
  ASSERT_NO_FATAL_FAILURE(startWithThePromptHeldBack(out, filler));
  expectWaiting();
  std::string written = out.take().substr(filler);
  ASSERT_TRUE(Deadline(kLimit).until([&] {
    written += out.take();
    return written.size() == goldenOutput().size() - 1;
  }));
  expectWaiting();

  session().type("x");
  EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 0));
  EXPECT_EQ(written + out.take(), goldenOutput());
  EXPECT_EQ(screen(), "") << "the key was echoed";
  expectRestored();
}

// While the prompt waits for an output that does not take it, the keys and
// signals that end a program act at once, with the settings put back first.
TEST_F(TerminalTest, SignalsActWhileThePromptCannotBeWritten) {
  const std::vector<SignalCase> cases = {
      {"the interrupt key", typeKey(VINTR), SIGINT},
      {"the quit key", typeKey(VQUIT), SIGQUIT},
      {"SIGTERM", send(SIGTERM), SIGTERM},
      {"SIGHUP", send(SIGHUP), SIGHUP},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.label);
    Pipe out;
    std::size_t filler = 0;
    ASSERT_NO_FATAL_FAILURE(startWithThePromptHeldBack(out, filler));
    expectWaiting();

    c.act(session());
    expectKilledBy(c.signal);
  }
}

// A prompt that cannot be written fails the run, but the wait on the terminal
// goes on as usual and ends as usual, settings restored. The output is a
// non-blocking pipe with room for the listing only.
TEST_F(TerminalTest, APromptThatCannotBeWrittenFailsTheRunAfterTheWait) {
  Pipe out;
  std::size_t filler = 0;
  ASSERT_NO_FATAL_FAILURE(
      startWithThePromptHeldBack(out, filler, /*nonBlocking=*/true));
  expectWaiting();

  session().type("x");
  EXPECT_TRUE(exitedWith(session().waitForExit(kLimit), 1));
  EXPECT_EQ(screen(),
            "tree-demo: error writing the prompt to standard output\r\n");
  EXPECT_EQ(out.take().substr(filler), goldenListing());
  expectRestored();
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

// The prompt and the closing newline count as much as the listing: a write of
// either that fails is reported, and the program does not claim success. The
// output is a non-blocking pipe with room for only part of the output, so the
// write after that part fails with EAGAIN, as on a pipe whose reader has
// fallen behind.
TEST(PipeTest, ReportsAPromptThatCouldNotBeWritten) {
  struct Case {
    std::string label;
    std::size_t room;
  };
  const std::string expected = goldenOutput();
  const std::vector<Case> cases = {
      {"no room for the prompt", goldenListing().size()},
      {"no room for the closing newline", expected.size() - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Pipe out;
    const std::size_t filler = out.fillLeaving(c.room);
    ASSERT_EQ(::fcntl(out.writeEnd(), F_SETFL, O_NONBLOCK), 0);

    RunOptions options;
    options.out = Stdout::kDescriptor;
    options.outFd = out.writeEnd();
    const ProgramResult run = runProgram(TREE_DEMO_PATH, options);
    EXPECT_TRUE(exitedWith(run.waitStatus, 1));
    EXPECT_EQ(run.err,
              "tree-demo: error writing the prompt to standard output\n");
    EXPECT_EQ(out.take().substr(filler), expected.substr(0, c.room));
  }
}

}  // namespace
}  // namespace tree_test
