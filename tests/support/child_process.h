// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tests/support/child_process.h
// -----------------------------------------------------------------------------
//
// This header declares `runProgram`, a test helper that starts a program as a
// child process with no terminal, collects everything it writes to standard
// output and standard error, and waits for it to end. Standard input is at end
// of file unless a test asks otherwise, and standard output can be aimed at a
// full device or left closed, to see how the program treats a listing that
// cannot be written.

#ifndef TESTS_SUPPORT_CHILD_PROCESS_H_
#define TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tree_test {

// What the child reads from.
enum class Stdin {
  kEndOfFile,   // /dev/null.
  kClosed,      // No descriptor 0: every read fails with EBADF.
  kDescriptor,  // `RunOptions::inFd`, shared with the test.
};

// Where the child's standard output goes.
enum class Stdout {
  kCaptured,    // A pipe read into `ProgramResult::out`.
  kFull,        // /dev/full: every write fails with ENOSPC.
  kClosed,      // No descriptor 1 at all: every write fails with EBADF.
  kDescriptor,  // `RunOptions::outFd`, shared with the test.
};

// How the child is started.
struct RunOptions {
  std::vector<std::string> args;  // After the program's own name.
  Stdin in = Stdin::kEndOfFile;
  int inFd = -1;  // With Stdin::kDescriptor.
  Stdout out = Stdout::kCaptured;
  int outFd = -1;                 // With Stdout::kDescriptor.
  bool emptyEnvironment = false;  // Otherwise the test's own environment.
};

// How the child ended, and everything it wrote.
struct ProgramResult {
  int waitStatus = 0;  // As waitpid reports it.
  std::string out;
  std::string err;
};

// InputFile
//
// A temporary file holding "abc", to stand in for input that is not a
// terminal. Its offset is shared with a program that reads it, so it tells
// how much the program took.
class InputFile {
 public:
  InputFile();

  [[nodiscard]] int fd() const;
  [[nodiscard]] off_t offset() const;

 private:
  struct Close {
    void operator()(std::FILE* file) const;
  };
  std::unique_ptr<std::FILE, Close> file_;
};

// Runs `path` to completion. Fails the calling test (and returns what it has)
// when the program cannot be started, or when it has not ended within a
// minute, a bound that only a program that hangs reaches: it is killed then.
ProgramResult runProgram(const std::string& path, const RunOptions& options);

}  // namespace tree_test

#endif  // TESTS_SUPPORT_CHILD_PROCESS_H_
