// End-to-end tests of the built tree-demo program, run as a user would run it
// without a terminal: standard input at end of file unless a case says
// otherwise.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/child_process.h"

namespace tree_test {
namespace {

std::string golden() {
  std::ifstream in(TREE_GOLDEN_OUTPUT, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << TREE_GOLDEN_OUTPUT;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int exitCode(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

// Nothing on the command line, in the environment or on a standard input
// that is not a terminal changes the output. Without a terminal the pause
// takes one byte of input at most, and ends at once when there is none.
TEST(DemoTest, WritesTheListingThenThePromptAndSucceeds) {
  const auto close = [](std::FILE* f) { std::fclose(f); };
  const std::unique_ptr<std::FILE, decltype(close)> file(std::tmpfile(), close);
  ASSERT_NE(file, nullptr);
  ASSERT_GE(std::fputs("abc", file.get()), 0);
  ASSERT_EQ(std::fflush(file.get()), 0);
  const int keys = ::fileno(file.get());
  ASSERT_EQ(::lseek(keys, 0, SEEK_SET), 0);

  struct Case {
    std::string label;
    std::vector<std::string> args;
    bool emptyEnvironment;
    Stdin in;
  };
  const std::vector<Case> cases = {
      {"no arguments", {}, false, Stdin::kEndOfFile},
      {"arguments",
       {"--help", "-v", "", "Top Level"},
       false,
       Stdin::kEndOfFile},
      {"empty environment", {}, true, Stdin::kEndOfFile},
      {"closed input", {}, false, Stdin::kClosed},
      {"a file of three bytes as input", {}, false, Stdin::kDescriptor},
  };
  const std::string expected = golden();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RunOptions options;
    options.args = c.args;
    options.emptyEnvironment = c.emptyEnvironment;
    options.in = c.in;
    options.inFd = keys;
    const ProgramResult run = runProgram(TREE_DEMO_PATH, options);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(exitCode(run.waitStatus), 0);
    if (c.in == Stdin::kDescriptor) {
      // The file offset is shared with the child: it moved by one byte.
      EXPECT_EQ(::lseek(keys, 0, SEEK_CUR), 1);
    }
  }
}

TEST(DemoTest, ReportsAListingThatCouldNotBeWritten) {
  struct Case {
    std::string label;
    Stdout out;
  };
  const std::vector<Case> cases = {
      {"output device full", Stdout::kFull},
      {"output closed", Stdout::kClosed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RunOptions options;
    options.out = c.out;
    const ProgramResult run = runProgram(TREE_DEMO_PATH, options);
    EXPECT_EQ(exitCode(run.waitStatus), 1);
    EXPECT_EQ(run.err,
              "tree-demo: error writing the listing to standard output\n");
  }
}

}  // namespace
}  // namespace tree_test
