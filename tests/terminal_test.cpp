// Tests of the key-press wait as a person meets it: tree-demo run on a
// terminal of its own, with keys typed into it.

#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/terminal_session.h"

namespace tree_test {
namespace {

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

// Generous, so that a slow or sanitized build never fails on time alone.
constexpr auto kLimit = 20s;
constexpr std::string_view kPrompt = "Press any key to continue . . . ";

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::ranges::equal(a.c_cc, b.c_cc);
}

// The whole listing has been shown, and the program now waits for a key with
// the terminal in single-key mode.
void expectWaitingAtThePrompt(TerminalSession& session) {
  ASSERT_TRUE(session.waitFor(kPrompt, kLimit)) << session.screen();
  EXPECT_NE(session.screen().find("|Total: 122507467\r\n"), std::string::npos);

  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(session.waitForExit(0ms).has_value()) << "did not wait";
  const termios waiting = session.settings();
  EXPECT_EQ(waiting.c_lflag & (ICANON | ECHO | ISIG), 0U);
}

TEST(TerminalTest, OneKeyEndsTheWaitWithoutEchoAndRestoresTheTerminal) {
  struct Case {
    std::string label;
    std::string keys;
  };
  const std::vector<Case> cases = {
      {"a letter", "x"},
      {"Enter", "\r"},
      {"an arrow key, several bytes", "\x1b[A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TerminalSession session(TREE_DEMO_PATH);
    ASSERT_TRUE(session.started());
    const termios before = session.settings();
    expectWaitingAtThePrompt(session);

    session.type(c.keys);
    const std::optional<int> status = session.waitForExit(kLimit);
    ASSERT_TRUE(status.has_value()) << "still waiting after a key";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;

    // After the prompt comes only the newline: the key was not echoed.
    const std::string& screen = session.screen();
    EXPECT_EQ(screen.substr(screen.find(kPrompt) + kPrompt.size()), "\r\n");
    EXPECT_TRUE(sameSettings(session.settings(), before));
    EXPECT_EQ(session.unreadInput(), 0U) << "key bytes left for the shell";
  }
}

TEST(TerminalTest, InterruptKeyEndsTheProgramBySigintAndRestoresTheTerminal) {
  TerminalSession session(TREE_DEMO_PATH);
  ASSERT_TRUE(session.started());
  const termios before = session.settings();
  expectWaitingAtThePrompt(session);

  session.type(std::string(1, static_cast<char>(before.c_cc[VINTR])));
  const std::optional<int> status = session.waitForExit(kLimit);
  ASSERT_TRUE(status.has_value()) << "still waiting after the interrupt key";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << *status;
  EXPECT_TRUE(sameSettings(session.settings(), before));
}

}  // namespace
}  // namespace tree_test
