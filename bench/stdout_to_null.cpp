// SPDX-License-Identifier: MIT
#include "bench/stdout_to_null.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace tree_bench {

// The duplicate keeps the original output open once `dup2` replaces descriptor 1, for the
// destructor to put back.
StdoutToNull::StdoutToNull() : saved_(::dup(STDOUT_FILENO)) {
  std::cout.flush();
  std::fflush(stdout);
  // Close-on-exec stays with this descriptor; the copy `dup2` makes does not carry it.
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(null, STDOUT_FILENO);
  ::close(null);
}

StdoutToNull::~StdoutToNull() {
  std::cout.flush();
  std::fflush(stdout);
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
}

}  // namespace tree_bench
