// End-to-end tests of the built tree-demo program, run as a user would run it
// with nothing to type: standard input at end of file.

#include <sys/wait.h>

#include <fstream>
#include <iterator>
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

TEST(DemoTest, WritesTheListingThenThePromptAndSucceeds) {
  struct Case {
    std::string label;
    std::vector<std::string> args;
    bool emptyEnvironment;
  };
  // Nothing on the command line or in the environment changes the run.
  const std::vector<Case> cases = {
      {"no arguments", {}, false},
      {"arguments", {"--help", "-v", "", "Top Level"}, false},
      {"empty environment", {}, true},
  };
  const std::string expected = golden();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RunOptions options;
    options.args = c.args;
    options.emptyEnvironment = c.emptyEnvironment;
    const ProgramResult run = runProgram(TREE_DEMO_PATH, options);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(exitCode(run.waitStatus), 0);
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
