// SPDX-License-Identifier: MIT
// A library that the terminal tests preload into tree-demo, to make input
// arrive at a moment that no sleep can hit: after the wait's last look at the
// terminal and before its settings are put back.
//
// With TREE_TEST_RESTORE_RACE set, a call that puts a terminal's settings back
// and flushes its input (tcsetattr with TCSAFLUSH: the restore) first writes
// one byte to descriptor 4 and waits for one byte on descriptor 3. In between
// the test types, and sees its input queued, before the restore goes on.

#include <dlfcn.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

// The C library's own declaration names the parameters in its reserved style.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int tcsetattr(int fd, int actions, const termios* settings) {
  using Real = int (*)(int, int, const termios*);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "tcsetattr"));
  if (actions == TCSAFLUSH &&
      std::getenv("TREE_TEST_RESTORE_RACE") != nullptr) {
    char byte = 'r';
    static_cast<void>(::write(4, &byte, 1));
    static_cast<void>(::read(3, &byte, 1));
  }
  return real(fd, actions, settings);
}
