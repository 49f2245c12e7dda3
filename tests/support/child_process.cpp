// SPDX-License-Identifier: MIT
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/deadline.h"
#include "tests/support/pipe.h"

namespace tree_test {
namespace {

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

// How long a program may take before the test gives up on it: far longer
// than tree-demo takes under the sanitizers on a busy machine, so that only a
// program that hangs reaches it.
constexpr std::chrono::seconds kLimit = 60s;

// Reads every open pipe until each reports end of file, so that neither the
// child nor the test blocks on a full pipe. False if the deadline passed
// first.
bool drain(std::vector<std::pair<int, std::string*>> sources,
           const Deadline& deadline) {
  std::array<char, 4096> chunk{};
  while (!sources.empty()) {
    if (deadline.passed()) {
      return false;
    }
    std::vector<pollfd> fds;
    fds.reserve(sources.size());
    for (const auto& source : sources) {
      fds.push_back({source.first, POLLIN, 0});
    }
    const int ready = ::poll(fds.data(), fds.size(),
                             static_cast<int>(deadline.left(1000ms).count()));
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      ADD_FAILURE() << "poll: " << std::strerror(errno);
      return true;
    }
    for (std::size_t i = fds.size(); i-- > 0;) {
      if (fds[i].revents == 0) {
        continue;
      }
      const ssize_t n = ::read(fds[i].fd, chunk.data(), chunk.size());
      if (n > 0) {
        sources[i].second->append(chunk.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  return true;
}

}  // namespace

InputFile::InputFile() : file_(std::tmpfile()) {
  EXPECT_NE(file_, nullptr) << std::strerror(errno);
  EXPECT_GE(std::fputs("abc", file_.get()), 0);
  EXPECT_EQ(std::fflush(file_.get()), 0);
  EXPECT_EQ(::lseek(fd(), 0, SEEK_SET), 0);
}

int InputFile::fd() const { return ::fileno(file_.get()); }

off_t InputFile::offset() const { return ::lseek(fd(), 0, SEEK_CUR); }

void InputFile::Close::operator()(std::FILE* file) const { std::fclose(file); }

ProgramResult runProgram(const std::string& path, const RunOptions& options) {
  ProgramResult result;
  Pipe out;
  Pipe err;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  switch (options.in) {
    case Stdin::kEndOfFile:
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                       O_RDONLY, 0);
      break;
    case Stdin::kClosed:
      posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
      break;
    case Stdin::kDescriptor:
      posix_spawn_file_actions_adddup2(&actions, options.inFd, STDIN_FILENO);
      break;
  }
  switch (options.out) {
    case Stdout::kCaptured:
      posix_spawn_file_actions_adddup2(&actions, out.writeEnd(), STDOUT_FILENO);
      break;
    case Stdout::kFull:
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full",
                                       O_WRONLY, 0);
      break;
    case Stdout::kClosed:
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
      break;
    case Stdout::kDescriptor:
      posix_spawn_file_actions_adddup2(&actions, options.outFd, STDOUT_FILENO);
      break;
  }
  posix_spawn_file_actions_adddup2(&actions, err.writeEnd(), STDERR_FILENO);

  // posix_spawn takes non-const strings for historical reasons; it does not
  // change them.
  std::vector<std::string> words;
  words.reserve(options.args.size() + 1);
  words.push_back(path);
  words.insert(words.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  std::array<char*, 1> noEnvironment{nullptr};
  char** envp = options.emptyEnvironment ? noEnvironment.data() : environ;

  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  out.closeWriteEnd();
  err.closeWriteEnd();
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << path << ": " << std::strerror(spawned);
    return result;
  }

  // Within the limit the program closes its outputs and ends; otherwise the
  // test fails and ends it. It has not been reaped then, so its process id
  // is still its own.
  const Deadline deadline(kLimit);
  bool reaped = false;
  if (drain({{out.readEnd(), &result.out}, {err.readEnd(), &result.err}},
            deadline)) {
    reaped = deadline.until([&] {
      const pid_t waited = ::waitpid(pid, &result.waitStatus, WNOHANG);
      return waited == pid || (waited < 0 && errno != EINTR);
    });
  }
  if (!reaped) {
    ADD_FAILURE() << path << " did not end within " << kLimit.count()
                  << " s; killed";
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &result.waitStatus, 0) < 0 && errno == EINTR) {
    }
  }
  return result;
}

}  // namespace tree_test
