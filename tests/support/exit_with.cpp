// SPDX-License-Identifier: MIT
#include "tests/support/exit_with.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tree_test {
namespace {

// Writes as much of `bytes` to standard error as it takes. The Windows C
// runtime has no write(2); its _write counts in an unsigned int, and a
// report is far shorter than that.
void writeToStandardError(std::string_view bytes) {
  constexpr int kStandardError = 2;
  while (!bytes.empty()) {
#ifdef _WIN32
    const int written = ::_write(kStandardError, bytes.data(),
                                 static_cast<unsigned int>(bytes.size()));
#else
    const ssize_t written = ::write(kStandardError, bytes.data(), bytes.size());
#endif
    if (written <= 0) {
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void exitWith(int status, std::string_view report) {
  std::string line(report);
  line += '\n';
  writeToStandardError(line);
  std::_Exit(status);
}

}  // namespace tree_test
