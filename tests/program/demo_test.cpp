// SPDX-License-Identifier: MIT
// End-to-end tests of the built tree-demo program, run as a user would run it
// without a terminal: standard input at end of file unless a case says
// otherwise.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/golden_output.h"
#include "tests/support/pipe.h"

namespace tree_test {
namespace {

int exitCode(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

// Nothing on the command line, in the environment or on a standard input
// that is not a terminal changes the output. Without a terminal the pause
// takes one byte of input at most, and ends at once when there is none.
TEST(DemoTest, WritesTheListingThenThePromptAndSucceeds) {
  const InputFile keys;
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
  const std::string expected = goldenOutput();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The arguments are copied into new options, not assigned over empty
    // ones: on some processors g++ 12 at -O3 does not see that assigning to
    // an empty vector destroys none of its strings, and warns of a null
    // pointer in that destruction.
    const RunOptions options{.args = c.args,
                             .in = c.in,
                             .inFd = keys.fd(),
                             .emptyEnvironment = c.emptyEnvironment};
    const ProgramResult run = runProgram(TREE_DEMO_PATH, options);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(exitCode(run.waitStatus), 0);
    if (c.in == Stdin::kDescriptor) {
      // The file offset is shared with the child: it moved by one byte.
      EXPECT_EQ(keys.offset(), 1);
    }
  }
}

// Without a listing there is nothing to pause for: the program says so and
// takes none of its input.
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
    const InputFile keys;
    RunOptions options;
    options.out = c.out;
    options.in = Stdin::kDescriptor;
    options.inFd = keys.fd();
    // A library that the suite runs under (LD_PRELOAD, as faketime sets it)
    // would be loaded into the program too, and the first file it opens
    // would take the closed descriptor 1: without an environment, nothing is
    // preloaded.
    options.emptyEnvironment = true;
    const ProgramResult run = runProgram(TREE_DEMO_PATH, options);
    EXPECT_EQ(exitCode(run.waitStatus), 1);
    EXPECT_EQ(run.err,
              "tree-demo: error writing the listing to standard output\n");
    EXPECT_EQ(keys.offset(), 0) << "input was taken";
  }
}

#ifdef __linux__
// The prompt and the closing newline count as much as the listing: a write of
// either that fails is reported, and the program does not claim success. The
// output is a non-blocking pipe with room for only part of the output, so the
// write after that part fails with EAGAIN, as on a pipe whose reader has
// fallen behind. Linux only: the pipe is filled by its capacity.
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
    EXPECT_EQ(exitCode(run.waitStatus), 1);
    EXPECT_EQ(run.err,
              "tree-demo: error writing the prompt to standard output\n");
    EXPECT_EQ(out.take().substr(filler), expected.substr(0, c.room));
  }
}
#endif

}  // namespace
}  // namespace tree_test
