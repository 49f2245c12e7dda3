#include "tests/terminal_session.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tree_test {

TerminalSession::TerminalSession(const std::string& path) {
  if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return;
  }
  if (pid == 0) {
    // In the child: a new session whose controlling terminal is the slave,
    // then the program itself. Nothing here may return into the test.
    ::close(master_);
    if (::login_tty(slave_) == 0) {
      ::execl(path.c_str(), path.c_str(), nullptr);
    }
    ::_exit(127);
  }
  pid_ = pid;
}

TerminalSession::~TerminalSession() {
  if (started() && !status_.has_value()) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) {
    ::close(master_);
  }
  if (slave_ >= 0) {
    ::close(slave_);
  }
}

bool TerminalSession::readAvailable(std::chrono::milliseconds limit) {
  pollfd fd{master_, POLLIN, 0};
  if (::poll(&fd, 1, static_cast<int>(limit.count())) <= 0) {
    return false;
  }
  std::array<char, 1024> chunk{};
  const ssize_t n = ::read(master_, chunk.data(), chunk.size());
  if (n <= 0) {
    return false;
  }
  screen_.append(chunk.data(), static_cast<std::size_t>(n));
  return true;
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
    readAvailable(left);
  }
  return true;
}

void TerminalSession::type(std::string_view keys) const {
  ASSERT_EQ(::write(master_, keys.data(), keys.size()),
            static_cast<ssize_t>(keys.size()));
}

std::optional<int> TerminalSession::waitForExit(
    std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!status_.has_value()) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = status;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      return std::nullopt;
    } else {
      readAvailable(std::chrono::milliseconds(10));
    }
  }
  // What the program wrote just before it ended is already in the terminal.
  while (readAvailable(std::chrono::milliseconds(0))) {
  }
  return status_;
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

}  // namespace tree_test
