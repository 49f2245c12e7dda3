#include "tests/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tree_test {
namespace {

using std::chrono_literals::operator""ms;

// Reads from `fd` into `to`, waiting at most `limit` for something to come.
// Returns whether anything did.
bool readInto(int fd, std::string& to, std::chrono::milliseconds limit) {
  pollfd ready{fd, POLLIN, 0};
  if (::poll(&ready, 1, static_cast<int>(limit.count())) <= 0) {
    return false;
  }
  std::array<char, 4096> chunk{};
  const ssize_t n = ::read(fd, chunk.data(), chunk.size());
  if (n <= 0) {
    return false;
  }
  to.append(chunk.data(), static_cast<std::size_t>(n));
  return true;
}

// A pipe whose ends both close on exec.
bool makePipe(std::array<int, 2>& fds) {
  if (::pipe(fds.data()) != 0) {
    return false;
  }
  for (const int fd : fds) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

// A new pseudo-terminal: the terminal's own end, and the end a program uses.
// Neither becomes the test's controlling terminal, and both close on exec.
bool openTerminal(int& master, int& slave) {
  master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    return false;
  }
  const char* name = ::ptsname(master);
  slave = name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY);
  if (slave < 0) {
    return false;
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  return true;
}

void writeAll(int fd, const void* data, std::size_t size) {
  static_cast<void>(::write(fd, data, size));
}

// The program, once the shell has made it the foreground job. Runs in the
// forked child; nothing here may return into the test.
[[noreturn]] void execProgram(const std::string& path,
                              const TerminalOptions& options, int slave,
                              int go) {
  char token = 0;
  while (::read(go, &token, 1) < 0 && errno == EINTR) {
  }
  ::dup2(options.inputFd >= 0 ? options.inputFd : slave, STDIN_FILENO);
  ::dup2(options.outputFd >= 0 ? options.outputFd : slave, STDOUT_FILENO);
  ::dup2(slave, STDERR_FILENO);
  std::signal(SIGTTOU, SIG_DFL);
  std::signal(SIGINT, options.ignoreInterrupt ? SIG_IGN : SIG_DFL);
  // The quit key dumps core by default; the tests need no core files.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  ::execl(path.c_str(), path.c_str(), nullptr);
  ::_exit(127);
}

// The stand-in for the shell: leads the terminal's session, starts the program
// as its foreground job, and reports the program's pid and then each change
// of its state on `reports`, until the program has ended.
[[noreturn]] void runShell(const std::string& path,
                           const TerminalOptions& options, int slave,
                           int reports) {
  if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) {
    ::_exit(126);
  }
  // The shell stays able to use the terminal while the job has it.
  std::signal(SIGTTOU, SIG_IGN);
  std::array<int, 2> go{-1, -1};
  if (!makePipe(go)) {
    ::_exit(126);
  }
  const pid_t program = ::fork();
  if (program < 0) {
    ::_exit(126);
  }
  if (program == 0) {
    ::setpgid(0, 0);
    ::close(go[1]);
    execProgram(path, options, slave, go[0]);
  }
  // Both sides set the group, as shells do, so neither order of running can
  // leave the program outside its group when the terminal is handed over.
  ::setpgid(program, program);
  ::tcsetpgrp(slave, program);
  writeAll(go[1], "g", 1);
  ::close(go[0]);
  ::close(go[1]);
  writeAll(reports, &program, sizeof program);
  for (;;) {
    int status = 0;
    if (::waitpid(program, &status, WUNTRACED | WCONTINUED) < 0) {
      if (errno == EINTR) {
        continue;
      }
      ::_exit(1);
    }
    writeAll(reports, &status, sizeof status);
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      ::_exit(0);
    }
  }
}

}  // namespace

TerminalSession::TerminalSession(const std::string& path,
                                 const TerminalOptions& options) {
  if (!openTerminal(master_, slave_)) {
    ADD_FAILURE() << "cannot open a pseudo-terminal: " << std::strerror(errno);
    return;
  }
  if (options.interruptKeyDisabled) {
    termios current = settings();
    current.c_cc[VINTR] = _POSIX_VDISABLE;
    EXPECT_EQ(::tcsetattr(slave_, TCSANOW, &current), 0);
  }
  initial_ = settings();
  TerminalOptions effective = options;
  if (options.inputNonBlocking) {
    nonBlockingInput_ =
        ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(nonBlockingInput_, 0) << std::strerror(errno);
    effective.inputFd = nonBlockingInput_;
  }
  std::array<int, 2> reports{-1, -1};
  if (!makePipe(reports)) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  shell_ = ::fork();
  if (shell_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return;
  }
  if (shell_ == 0) {
    ::close(master_);
    ::close(reports[0]);
    runShell(path, effective, slave_, reports[1]);
  }
  reports_ = reports[0];
  ::close(reports[1]);

  // The first report is the program's pid.
  const auto deadline = std::chrono::steady_clock::now() + 20000ms;
  while (pendingReports_.size() < sizeof(pid_t) &&
         std::chrono::steady_clock::now() < deadline) {
    readInto(reports_, pendingReports_, 100ms);
  }
  if (pendingReports_.size() < sizeof(pid_t)) {
    ADD_FAILURE() << "the shell did not start the program";
    return;
  }
  pid_t program = -1;
  std::memcpy(&program, pendingReports_.data(), sizeof program);
  pendingReports_.erase(0, sizeof program);
  program_ = program;
}

TerminalSession::~TerminalSession() {
  if (program_ > 0 && !exitStatus_.has_value()) {
    ::kill(program_, SIGKILL);
  }
  if (shell_ > 0) {
    int status = 0;
    ::waitpid(shell_, &status, 0);
  }
  for (const int fd : {master_, slave_, nonBlockingInput_, reports_}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

bool TerminalSession::readScreen(std::chrono::milliseconds limit) {
  return readInto(master_, screen_, limit);
}

void TerminalSession::readReports(std::chrono::milliseconds limit) {
  readInto(reports_, pendingReports_, limit);
  // The constructor may have read reports along with the pid, so what is
  // pending is parsed even when nothing new came.
  while (pendingReports_.size() >= sizeof(int)) {
    int status = 0;
    std::memcpy(&status, pendingReports_.data(), sizeof status);
    pendingReports_.erase(0, sizeof status);
    changes_.push_back(status);
  }
}

bool TerminalSession::waitFor(std::string_view text,
                              std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (screen_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    readScreen(std::min(left, std::chrono::milliseconds(50)));
  }
  return true;
}

void TerminalSession::type(std::string_view keys) const {
  ASSERT_EQ(::write(master_, keys.data(), keys.size()),
            static_cast<ssize_t>(keys.size()));
}

void TerminalSession::signal(int sig) const {
  ASSERT_EQ(::kill(program_, sig), 0) << std::strerror(errno);
}

std::optional<int> TerminalSession::waitForChange(
    std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The program may be blocked writing to a full terminal.
    readScreen(0ms);
    readReports(changes_.empty() ? std::min(limit, 10ms) : 0ms);
    if (!changes_.empty()) {
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::nullopt;
    }
  }
  const int status = changes_.front();
  changes_.pop_front();
  if (WIFEXITED(status) || WIFSIGNALED(status)) {
    exitStatus_ = status;
    // What the program wrote just before it ended is there to read now.
    while (readScreen(0ms)) {
    }
  }
  return status;
}

std::optional<int> TerminalSession::waitForExit(
    std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!exitStatus_.has_value()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0 || !waitForChange(left).has_value()) {
      return std::nullopt;
    }
  }
  return exitStatus_;
}

bool TerminalSession::asleep() const {
  std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
  std::stringstream text;
  text << stat.rdbuf();
  // The state follows the command name, which is in parentheses and may
  // itself hold any character.
  const std::string line = text.str();
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() &&
         line[close + 2] == 'S';
}

termios TerminalSession::settings() const {
  termios current{};
  EXPECT_EQ(::tcgetattr(slave_, &current), 0) << std::strerror(errno);
  return current;
}

std::size_t TerminalSession::unreadInput() const {
  int pending = 0;
  EXPECT_EQ(::ioctl(slave_, FIONREAD, &pending), 0) << std::strerror(errno);
  return static_cast<std::size_t>(pending);
}

int TerminalSession::nonBlockingInputFlags() const {
  return ::fcntl(nonBlockingInput_, F_GETFL);
}

}  // namespace tree_test
