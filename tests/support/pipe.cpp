// SPDX-License-Identifier: MIT
#include "tests/support/pipe.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace tree_test {

Pipe::Pipe() {
  EXPECT_EQ(::pipe(fds_.data()), 0) << std::strerror(errno);
  for (const int fd : fds_) {
    EXPECT_EQ(::fcntl(fd, F_SETFD, FD_CLOEXEC), 0) << std::strerror(errno);
  }
}

Pipe::~Pipe() {
  for (const int fd : fds_) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

void Pipe::closeWriteEnd() {
  if (fds_[1] >= 0) {
    ::close(fds_[1]);
    fds_[1] = -1;
  }
}

void Pipe::closeReadEnd() {
  if (fds_[0] >= 0) {
    ::close(fds_[0]);
    fds_[0] = -1;
  }
}

std::size_t Pipe::unread() const {
  int n = 0;
  EXPECT_EQ(::ioctl(readEnd(), FIONREAD, &n), 0) << std::strerror(errno);
  return static_cast<std::size_t>(n);
}

std::string Pipe::take() const {
  std::string taken(unread(), '\0');
  if (!taken.empty()) {
    EXPECT_EQ(::read(readEnd(), taken.data(), taken.size()),
              static_cast<ssize_t>(taken.size()));
  }
  return taken;
}

#ifdef __linux__
std::size_t Pipe::fillLeaving(std::size_t room) const {
  // The kernel fills a pipe page by page and appends a small write to the
  // last page only if it fits there whole, so filling all but `room` bytes of
  // the capacity leaves exactly `room` in the last page.
  const int capacity = ::fcntl(writeEnd(), F_GETPIPE_SZ);
  EXPECT_GT(capacity, static_cast<int>(room)) << std::strerror(errno);
  const std::string filler(static_cast<std::size_t>(capacity) - room, 'f');
  EXPECT_EQ(::write(writeEnd(), filler.data(), filler.size()),
            static_cast<ssize_t>(filler.size()));
  return filler.size();
}

#endif

}  // namespace tree_test
