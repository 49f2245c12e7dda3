// Tests of the key-press wait as a person meets it: tree-demo started from a
// shell on a terminal of its own, with keys typed into it and signals sent to
// it, and with pipes or a file in place of the terminal on one side.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/child_process.h"
#include "tests/golden_output.h"
#include "tests/pipe.h"
#include "tests/terminal_session.h"

namespace tree_test {
namespace {

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

// Generous, so that a slow or sanitized build never fails on time alone.
constexpr auto kLimit = 20s;

// `text` as a terminal shows it: each newline output as a carriage return and
// a line feed.
std::string asShown(std::string text) {
  for (std::size_t at = text.find('\n'); at != std::string::npos;
       at = text.find('\n', at + 2)) {
    text.insert(at, 1, '\r');
  }
  return text;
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

// Polls `done` every millisecond, for at most kLimit.
bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The whole listing has been shown, the terminal was in single-key mode by
// the time the prompt appeared, and the program now sleeps, waiting.
void expectWaitingAtThePrompt(TerminalSession& session) {
  ASSERT_TRUE(session.waitFor(goldenPrompt(), kLimit)) << session.screen();
  EXPECT_TRUE(singleKeyMode(session.settings()))
      << "the prompt came before single-key mode";
  EXPECT_NE(session.screen().find(asShown(goldenLastLine())),
            std::string::npos);
  EXPECT_TRUE(eventually([&] { return session.asleep(); }))
      << "never slept: spinning?";
  const std::optional<int> change = session.waitForChange(0ms);
  EXPECT_FALSE(change.has_value()) << "did not wait: " << describe(*change);
}

// What the terminal showed after the prompt.
std::string afterPrompt(const TerminalSession& session) {
  const std::string& screen = session.screen();
  const std::string prompt = goldenPrompt();
  const std::size_t at = screen.find(prompt);
  return at == std::string::npos ? screen : screen.substr(at + prompt.size());
}

// A wait that a key ended: status 0, the newline the only thing shown after
// the prompt (no key was echoed), the terminal's settings as they were, and
// nothing typed left over for the shell.
void expectEndedByAKey(TerminalSession& session, const termios& before) {
  const std::optional<int> status = session.waitForExit(kLimit);
  ASSERT_TRUE(status.has_value()) << "still waiting";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << describe(*status);
  EXPECT_EQ(afterPrompt(session), "\r\n");
  EXPECT_TRUE(sameSettings(session.settings(), before));
  EXPECT_EQ(session.unreadInput(), 0U) << "typed bytes left for the shell";
}

// Something done to a waiting program: a key typed or a signal sent.
using Act = std::function<void(TerminalSession&)>;

// Types the terminal's key `c_cc[index]` (VINTR, VQUIT, VSUSP), right after
// `first` in the same burst.
Act typeKey(std::size_t index, std::string first = "") {
  return [index, first = std::move(first)](TerminalSession& session) {
    session.type(first + keyOf(session.initialSettings().c_cc[index]));
  };
}

Act send(int sig) {
  return [sig](TerminalSession& session) { session.signal(sig); };
}

// A paste of many lines, each of which a shell would run.
std::string paste(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += "echo leaked " + std::to_string(i) + "\n";
  }
  return text;
}

TEST(TerminalTest, OneKeyEndsTheWaitWithoutEchoAndRestoresTheTerminal) {
  struct Case {
    std::string label;
    TerminalOptions options;
    std::string keys;
  };
  TerminalOptions noInterruptKey;
  noInterruptKey.interruptKeyDisabled = true;
  TerminalOptions nonBlocking;
  nonBlocking.inputNonBlocking = true;
  const std::vector<Case> cases = {
      {"a letter", {}, "x"},
      {"Enter", {}, "\r"},
      {"an arrow key, several bytes", {}, "\x1b[A"},
      {"a long paste in one burst", {}, "x" + paste(150)},
      {"the interrupt key when it is turned off", noInterruptKey, "\x03"},
      {"a letter on a non-blocking terminal", nonBlocking, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TerminalSession session(TREE_DEMO_PATH, c.options);
    ASSERT_TRUE(session.started());
    const termios& before = session.initialSettings();
    expectWaitingAtThePrompt(session);

    session.type(c.keys);
    expectEndedByAKey(session, before);
    if (c.options.inputNonBlocking) {
      EXPECT_NE(session.nonBlockingInputFlags() & O_NONBLOCK, 0)
          << "the shared descriptor's flags were changed";
    }
  }
}

// Input that keeps coming after the key, with gaps shorter than the quiet
// time, is taken and dropped too.
TEST(TerminalTest, InputThatKeepsComingAfterTheKeyNeverReachesTheShell) {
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TerminalSession session(TREE_DEMO_PATH);
    ASSERT_TRUE(session.started());
    const termios& before = session.initialSettings();
    expectWaitingAtThePrompt(session);

    for (std::size_t i = 0; i < c.bursts.size(); ++i) {
      if (i > 0) {
        ASSERT_TRUE(eventually([&] { return session.unreadInput() == 0; }));
        std::this_thread::sleep_for(c.gap);
        ASSERT_FALSE(session.waitForChange(0ms).has_value())
            << "the wait ended before burst " << i;
      }
      session.type(c.bursts[i]);
    }
    expectEndedByAKey(session, before);
  }
}

// The interrupt and quit keys, and the signals that end a program from
// outside, end it by that signal, as a shell expects, once the terminal's
// settings are back.
TEST(TerminalTest, SignalsEndTheProgramAfterRestoringTheTerminal) {
  struct Case {
    std::string label;
    Act act;
    int signal;
  };
  const std::vector<Case> cases = {
      {"the interrupt key", typeKey(VINTR), SIGINT},
      {"the quit key", typeKey(VQUIT), SIGQUIT},
      {"the interrupt key right after a letter, in one burst",
       typeKey(VINTR, "x"), SIGINT},
      {"SIGHUP", send(SIGHUP), SIGHUP},
      {"SIGINT", send(SIGINT), SIGINT},
      {"SIGQUIT", send(SIGQUIT), SIGQUIT},
      {"SIGTERM", send(SIGTERM), SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TerminalSession session(TREE_DEMO_PATH);
    ASSERT_TRUE(session.started());
    const termios& before = session.initialSettings();
    expectWaitingAtThePrompt(session);

    c.act(session);
    const std::optional<int> status = session.waitForExit(kLimit);
    ASSERT_TRUE(status.has_value()) << "still waiting";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal)
        << describe(*status);
    EXPECT_TRUE(sameSettings(session.settings(), before));
    EXPECT_EQ(session.unreadInput(), 0U);
  }
}

// Suspended, the program leaves the terminal as it found it; continued, it
// takes single-key mode again and keeps waiting.
TEST(TerminalTest, SuspendStopsWithTheTerminalRestoredAndContinueWaitsAgain) {
  struct Case {
    std::string label;
    Act act;
  };
  const std::vector<Case> cases = {
      {"the suspend key", typeKey(VSUSP)},
      {"SIGTSTP", send(SIGTSTP)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TerminalSession session(TREE_DEMO_PATH);
    ASSERT_TRUE(session.started());
    const termios& before = session.initialSettings();
    expectWaitingAtThePrompt(session);

    c.act(session);
    const std::optional<int> stopped = session.waitForChange(kLimit);
    ASSERT_TRUE(stopped.has_value()) << "not stopped";
    ASSERT_TRUE(WIFSTOPPED(*stopped) && WSTOPSIG(*stopped) == SIGTSTP)
        << describe(*stopped);
    EXPECT_TRUE(sameSettings(session.settings(), before));

    session.signal(SIGCONT);
    const std::optional<int> continued = session.waitForChange(kLimit);
    ASSERT_TRUE(continued.has_value() && WIFCONTINUED(*continued));
    EXPECT_TRUE(eventually([&] { return singleKeyMode(session.settings()); }))
        << "single-key mode not taken again";
    EXPECT_TRUE(eventually([&] { return session.asleep(); }));
    EXPECT_FALSE(session.waitForChange(0ms).has_value()) << "stopped waiting";

    session.type("x");
    expectEndedByAKey(session, before);
  }
}

// A signal that the shell left ignored stays ignored: the interrupt key does
// not end the program, and the next key ends the wait as usual.
TEST(TerminalTest, InterruptIgnoredByTheParentStaysIgnored) {
  TerminalOptions options;
  options.ignoreInterrupt = true;
  TerminalSession session(TREE_DEMO_PATH, options);
  ASSERT_TRUE(session.started());
  const termios& before = session.initialSettings();
  expectWaitingAtThePrompt(session);

  session.type(keyOf(before.c_cc[VINTR]));
  // Nothing should happen, so nothing can be waited for but time: longer
  // than the quiet time, in case the key were taken as the key.
  const std::optional<int> change = session.waitForChange(500ms);
  EXPECT_FALSE(change.has_value()) << describe(*change);
  EXPECT_TRUE(singleKeyMode(session.settings()));

  session.type("x");
  expectEndedByAKey(session, before);
}

// Standard output a pipe, standard input the terminal: the listing and the
// prompt go down the pipe, byte for byte, and the key is taken as usual. The
// pipe is filled beforehand so that the prompt's write blocks: that holds the
// program just after the listing, where the terminal must already be in
// single-key mode.
TEST(TerminalTest, OutputToAPipeWithInputFromTheTerminal) {
  Pipe out;
  const std::size_t filler = out.fillLeaving(goldenListing().size());

  TerminalOptions options;
  options.outputFd = out.writeEnd();
  TerminalSession session(TREE_DEMO_PATH, options);
  ASSERT_TRUE(session.started());
  const termios& before = session.initialSettings();

  ASSERT_TRUE(eventually(
      [&] { return out.unread() == filler + goldenListing().size(); }));
  ASSERT_TRUE(eventually([&] { return session.asleep(); }));
  EXPECT_TRUE(singleKeyMode(session.settings()))
      << "the prompt came before single-key mode";
  std::string written = out.take().substr(filler);
  ASSERT_TRUE(eventually([&] {
    written += out.take();
    return written.size() == goldenOutput().size() - 1;
  }));
  ASSERT_TRUE(eventually([&] { return session.asleep(); }));

  session.type("x");
  const std::optional<int> status = session.waitForExit(kLimit);
  ASSERT_TRUE(status.has_value()) << "still waiting";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << describe(*status);
  EXPECT_EQ(written + out.take(), goldenOutput());
  EXPECT_EQ(session.screen(), "") << "the key was echoed";
  EXPECT_TRUE(sameSettings(session.settings(), before));
  EXPECT_EQ(session.unreadInput(), 0U);
}

// A prompt that cannot be written fails the run, but the wait on the terminal
// goes on as usual and ends as usual, settings restored. The output is a
// non-blocking pipe with room for the listing only.
TEST(TerminalTest, APromptThatCannotBeWrittenFailsTheRunAfterTheWait) {
  Pipe out;
  const std::size_t filler = out.fillLeaving(goldenListing().size());
  ASSERT_EQ(::fcntl(out.writeEnd(), F_SETFL, O_NONBLOCK), 0);
  TerminalOptions options;
  options.outputFd = out.writeEnd();
  TerminalSession session(TREE_DEMO_PATH, options);
  ASSERT_TRUE(session.started());
  const termios& before = session.initialSettings();

  ASSERT_TRUE(eventually(
      [&] { return out.unread() == filler + goldenListing().size(); }));
  ASSERT_TRUE(eventually([&] { return singleKeyMode(session.settings()); }));
  EXPECT_TRUE(eventually([&] { return session.asleep(); }));
  const std::optional<int> change = session.waitForChange(0ms);
  ASSERT_FALSE(change.has_value()) << "did not wait: " << describe(*change);

  session.type("x");
  const std::optional<int> status = session.waitForExit(kLimit);
  ASSERT_TRUE(status.has_value()) << "still waiting";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1)
      << describe(*status);
  EXPECT_EQ(session.screen(),
            "tree-demo: error writing the prompt to standard output\r\n");
  EXPECT_EQ(out.take().substr(filler), goldenListing());
  EXPECT_TRUE(sameSettings(session.settings(), before));
  EXPECT_EQ(session.unreadInput(), 0U);
}

// Standard output the terminal, standard input a file: the terminal is left
// alone, and exactly one byte of the file is taken.
TEST(TerminalTest, InputFromAFileWithOutputToTheTerminal) {
  const InputFile keys;
  TerminalOptions options;
  options.inputFd = keys.fd();
  TerminalSession session(TREE_DEMO_PATH, options);
  ASSERT_TRUE(session.started());
  const termios& before = session.initialSettings();

  const std::optional<int> status = session.waitForExit(kLimit);
  ASSERT_TRUE(status.has_value()) << "still waiting";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << describe(*status);
  EXPECT_EQ(afterPrompt(session), "\r\n");
  EXPECT_EQ(keys.offset(), 1);
  EXPECT_TRUE(sameSettings(session.settings(), before));
}

// Pipes on both sides: the prompt is out before the program blocks on its
// input, exactly one byte is taken, and a non-blocking pipe is waited on
// without spinning and keeps its flags.
TEST(PipeTest, PromptIsOutBeforeTheWaitAndOneByteEndsIt) {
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
    TerminalSession session(TREE_DEMO_PATH, options);
    ASSERT_TRUE(session.started());

    std::string written;
    ASSERT_TRUE(eventually([&] {
      written += out.take();
      return written.ends_with(goldenPrompt());
    })) << written;
    EXPECT_TRUE(eventually([&] { return session.asleep(); }))
        << "never slept: spinning?";
    const std::optional<int> change = session.waitForChange(0ms);
    ASSERT_FALSE(change.has_value()) << "did not wait: " << describe(*change);

    ASSERT_EQ(::write(in.writeEnd(), "ab", 2), 2);
    const std::optional<int> status = session.waitForExit(kLimit);
    ASSERT_TRUE(status.has_value()) << "still waiting";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << describe(*status);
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
  const std::size_t listing = goldenListing().size();
  const std::vector<Case> cases = {
      {"no room for the prompt", listing},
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
    EXPECT_TRUE(WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == 1)
        << describe(run.waitStatus);
    EXPECT_EQ(run.err,
              "tree-demo: error writing the prompt to standard output\n");
    EXPECT_EQ(out.take().substr(filler), expected.substr(0, c.room));
  }
}

}  // namespace
}  // namespace tree_test
