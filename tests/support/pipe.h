// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tests/support/pipe.h
// -----------------------------------------------------------------------------
//
// This header defines `Pipe`, a test helper around a pipe(2): the ends of a
// program's standard input or output that the test keeps for itself, with a
// way (on Linux, which tells a pipe's capacity) to fill the pipe so that a
// program's write blocks, or fails, at a chosen byte.

#ifndef TESTS_SUPPORT_PIPE_H_
#define TESTS_SUPPORT_PIPE_H_

#include <array>
#include <cstddef>
#include <string>

namespace tree_test {

// Pipe
//
// Both ends close on exec, so that a child holds only the copy it is handed,
// and both close when the object goes.
class Pipe {
 public:
  Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  Pipe(Pipe&&) = delete;
  Pipe& operator=(Pipe&&) = delete;
  ~Pipe();

  [[nodiscard]] int readEnd() const { return fds_[0]; }
  [[nodiscard]] int writeEnd() const { return fds_[1]; }

  // Closes the test's copy of the write end, so that the reader sees the end
  // of the data once every other copy has gone too.
  void closeWriteEnd();

  // Closes the test's copy of the read end: with no reader left, a write to
  // the pipe raises SIGPIPE.
  void closeReadEnd();

  // How many bytes the pipe holds.
  [[nodiscard]] std::size_t unread() const;

  // Takes what the pipe holds now, without waiting for more.
  [[nodiscard]] std::string take() const;

#ifdef __linux__
  // Writes filler bytes until exactly `room` more fit (at most a page), and
  // returns how many it wrote. Writes of a page or less are all or nothing,
  // so a later write of more than `room` bytes blocks, or fails with EAGAIN
  // on a non-blocking pipe, without writing anything.
  [[nodiscard]] std::size_t fillLeaving(std::size_t room) const;
#endif

 private:
  std::array<int, 2> fds_{-1, -1};
};

}  // namespace tree_test

#endif  // TESTS_SUPPORT_PIPE_H_
