// SPDX-License-Identifier: MIT
// A thread cancelled while a line it writes is stuck in write(2) on a full
// pipe ends as cancelled: the line writer lets the unwinding that
// cancellation starts go through, and nothing on its way ends the program.
// The line is held to this wherever the standard library's own write and
// flush keep to it: a standard library whose stream catches the unwinding
// and cannot pass it on (libc++ 14's cannot) ends any program cancelled in
// them, and there the line is held to nothing.

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <ios>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/deadline.h"
#include "tests/support/exit_with.h"
#include "tests/support/pipe.h"
#include "tests/support/watchdog.h"
#include "tree/directory.h"
#include "tree/file.h"

namespace tree {
namespace {

using std::chrono_literals::operator""s;

// What the writing thread is given, and what it tells.
struct Writer {
  std::function<void()> line;
  std::atomic<pid_t> id{0};
};

void* writeTheLine(void* argument) {
  auto& writer = *static_cast<Writer*>(argument);
  writer.id = static_cast<pid_t>(::syscall(SYS_gettid));
  writer.line();
  return nullptr;
}

// Whether the thread is in write(2) or writev(2) to standard output, as the
// kernel tells: the system call's number, then its first argument.
bool writingToStandardOutput(pid_t thread) {
  std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
  std::string number;
  std::string fd;
  if (!(file >> number >> fd)) {
    return false;
  }
  return (number == std::to_string(SYS_write) ||
          number == std::to_string(SYS_writev)) &&
         fd == "0x1";
}

// With standard output a pipe that is full, runs `line` on a thread of its
// own, cancels the thread once its write blocks, and ends the process with 0
// if the thread ends as cancelled. Runs in a child process of its own (a
// death test): it changes the process's standard output. Whatever goes wrong,
// the thread may still hold std::cout, or C's stdout, stuck in its write, so
// the child reports on standard error without a stream (exitWith), and a
// watchdog ends it should anything else block.
[[noreturn]] void exitWithWhetherTheLineIsCancelled(
    const std::function<void()>& setUp, std::function<void()> line) {
  const tree_test::Watchdog watchdog(60s, "the child never ended", 5);
  tree_test::Pipe pipe;
  if (::dup2(pipe.writeEnd(), STDOUT_FILENO) < 0) {
    std::_Exit(2);
  }
  setUp();
  static_cast<void>(pipe.fillLeaving(0));

  Writer writer{std::move(line)};
  pthread_t thread{};
  if (::pthread_create(&thread, nullptr, writeTheLine, &writer) != 0) {
    std::_Exit(2);
  }
  const tree_test::Deadline deadline(20s);
  if (!deadline.until([&writer] {
        return writer.id != 0 && writingToStandardOutput(writer.id);
      })) {
    tree_test::exitWith(3, "the line's write never blocked");
  }
  ::pthread_cancel(thread);
  timespec until{};
  ::clock_gettime(CLOCK_REALTIME, &until);
  // In seconds counted as timespec counts them: a 32-bit time_t on some
  // machines.
  until.tv_sec +=
      std::chrono::duration_cast<std::chrono::duration<std::time_t>>(
          deadline.left())
          .count();
  void* result = nullptr;
  if (::pthread_timedjoin_np(thread, &result, &until) != 0) {
    tree_test::exitWith(4, "the thread never ended");
  }
  if (result != PTHREAD_CANCELED) {
    tree_test::exitWith(1, "the thread ended, but not as cancelled");
  }
  std::_Exit(0);
}

// How a child process that runs `body` ends: its wait status. What it
// writes to standard error is not the test's.
int statusOfAChildThatRuns(const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
      std::_Exit(2);
    }
    body();
    std::_Exit(2);
  }
  int status = 0;
  EXPECT_GT(child, 0) << std::strerror(errno);
  EXPECT_EQ(::waitpid(child, &status, 0), child) << std::strerror(errno);
  return status;
}

// Each way a line reaches the stream: a file's line and a directory's, one
// too long for the buffer it is assembled in, a stream whose exceptions are
// on, and the stream's own buffer in place of C's stdout. Each is first
// written by the stream's own write and flush, in the same set-up: the line
// is held to what they do when they are cancelled as they should be.
TEST(LineCancellationTest, AThreadCancelledWhileALineBlocksEndsAsCancelled) {
  struct Case {
    std::string label;
    std::function<void()> setUp;
    std::function<void()> line;
    std::string first;  // the first line that `line` writes
  };
  const auto nothing = [] {};
  const auto fileLine = [] { File(1, "f", 1).show(); };
  const std::string longName(5000, 'n');
  const std::vector<Case> cases = {
      {"a file's line", nothing, fileLine, "\t|f size: 1\n"},
      {"a directory's line as its listing starts", nothing,
       [] {
         Directory root("root", 0);
         auto sub = std::make_unique<Directory>("sub", 1);
         sub->add(std::make_unique<File>(2, "g", 2));
         root.add(std::move(sub));
         root.add(std::make_unique<File>(3, "h", 1));
         root.showTotal();
       },
       "|root\n"},
      {"a line longer than its buffer", nothing,
       [&longName] { File(4, longName, 0).show(); },
       "|" + longName + " size: 4\n"},
      {"a stream that throws when it goes bad",
       [] { std::cout.exceptions(std::ios_base::badbit); }, fileLine,
       "\t|f size: 1\n"},
      {"after sync_with_stdio(false)",
       [] { std::ios_base::sync_with_stdio(false); }, fileLine,
       "\t|f size: 1\n"},
  };
  bool held = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string& first = c.first;
    const int own = statusOfAChildThatRuns([&c, &first] {
      exitWithWhetherTheLineIsCancelled(c.setUp, [&first] {
        std::cout.write(first.data(),
                        static_cast<std::streamsize>(first.size()));
        std::cout.flush();
      });
    });
    // Ended by a signal, or going on as if it had not been cancelled, the
    // stream's own write cannot be cancelled; any other failure is the
    // test's own.
    if (WIFSIGNALED(own) || (WIFEXITED(own) && WEXITSTATUS(own) == 1)) {
      continue;
    }
    ASSERT_TRUE(WIFEXITED(own) && WEXITSTATUS(own) == 0)
        << "the stream's own write: wait status " << own;
    held = true;
    EXPECT_EXIT(exitWithWhetherTheLineIsCancelled(c.setUp, c.line),
                testing::ExitedWithCode(0), "");
  }
  if (!held) {
    GTEST_SKIP() << "the standard library's own write and flush cannot be "
                    "cancelled here";
  }
}

}  // namespace
}  // namespace tree
