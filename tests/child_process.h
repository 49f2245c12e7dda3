// -----------------------------------------------------------------------------
// File: tests/child_process.h
// -----------------------------------------------------------------------------
//
// This header declares `runProgram`, a test helper that starts a program as a
// child process with no terminal, collects everything it writes to standard
// output and standard error, and waits for it to end. Standard input is at end
// of file unless a test asks otherwise, and standard output can be aimed at a
// full device or left closed, to see how the program treats a listing that
// cannot be written.

#ifndef TESTS_CHILD_PROCESS_H_
#define TESTS_CHILD_PROCESS_H_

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
  kCaptured,  // A pipe read into `ProgramResult::out`.
  kFull,      // /dev/full: every write fails with ENOSPC.
  kClosed,    // No descriptor 1 at all: every write fails with EBADF.
};

// How the child is started.
struct RunOptions {
  std::vector<std::string> args;  // After the program's own name.
  Stdin in = Stdin::kEndOfFile;
  int inFd = -1;  // With Stdin::kDescriptor.
  Stdout out = Stdout::kCaptured;
  bool emptyEnvironment = false;  // Otherwise the test's own environment.
};

// How the child ended, and everything it wrote.
struct ProgramResult {
  int waitStatus = 0;  // As waitpid reports it.
  std::string out;
  std::string err;
};

// Runs `path` to completion. Fails the calling test (and returns what it has)
// when the program cannot be started.
ProgramResult runProgram(const std::string& path, const RunOptions& options);

}  // namespace tree_test

#endif  // TESTS_CHILD_PROCESS_H_
