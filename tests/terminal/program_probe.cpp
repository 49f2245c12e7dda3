// SPDX-License-Identifier: MIT
// A library that the terminal tests preload into tree-demo, to make things
// happen at moments that no sleep can hit, and to see calls that leave no
// other trace. TREE_TEST_PROBE names what it does; it talks to the test on
// descriptor 4 (notices, one byte each) and 3 (the test's go-ahead). Once
// loaded it sends 'l', so that a test can tell it is there.
//
//   hold-restore  A tcsetattr that puts line editing back (the restore)
//                 sends 'r' and waits for the go-ahead first.
//   tcsetattr     Each tcsetattr sends 't'.
//   switch-in-background
//                 The first tcsetattr that turns line editing off (the
//                 switch) first gives the terminal to the shell, as a stop
//                 and a `bg` landing just before it would, sends 'b' and
//                 waits for the go-ahead. The mode then ends.
//   hold-prompt   The first write of the prompt sends 'p' and waits for the
//                 go-ahead first: the window between the wait's readiness
//                 check and its write. The mode then ends.
//   short-prompt  A write of the prompt writes only its first five bytes.
//   fail-prompt   A write of the prompt fails with EIO.
//   exit          At exit, after the wait, sends 's' if no signal has a
//                 handler and none is blocked, as the test starts the
//                 program, and 'd' otherwise.

#include <dlfcn.h>
// struct sigaction is POSIX, declared here and not in <csignal>.
#include <signal.h>  // NOLINT(modernize-deprecated-headers)
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool probing(std::string_view what) {
  const char* mode = std::getenv("TREE_TEST_PROBE");
  return mode != nullptr && what == mode;
}

using Write = ssize_t (*)(int, const void*, std::size_t);

Write realWrite() {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  return reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
}

void notice(char what) { static_cast<void>(realWrite()(4, &what, 1)); }

// Any outcome of the read is a go-ahead: a test that has closed its end, or
// gone, has nothing more to hold the program for.
void awaitGoAhead() {
  char byte = 0;
  while (::read(3, &byte, 1) < 0 && errno == EINTR) {
  }
}

bool isPrompt(const void* data, std::size_t size) {
  constexpr std::string_view kStart = "Press any key";
  return size >= kStart.size() &&
         std::memcmp(data, kStart.data(), kStart.size()) == 0;
}

// Whether the signals are as the test starts the program: no handler, none
// blocked. Numbers that the C library keeps for itself cannot be asked after.
bool signalsAsStarted() {
  sigset_t mask;
  sigemptyset(&mask);
  ::sigprocmask(SIG_BLOCK, nullptr, &mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action {};
    if (sigismember(&mask, sig) == 1) {
      return false;
    }
    if (::sigaction(sig, nullptr, &action) == 0 &&
        (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler != SIG_DFL &&
        action.sa_handler != SIG_IGN) {
      return false;
    }
  }
  return true;
}

[[gnu::constructor]] void loaded() {
  if (std::getenv("TREE_TEST_PROBE") != nullptr) {
    notice('l');
  }
}

[[gnu::destructor]] void exiting() {
  if (probing("exit")) {
    notice(signalsAsStarted() ? 's' : 'd');
  }
}

}  // namespace

extern "C" {

// The C library's own declarations name the parameters in its reserved style.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
int tcsetattr(int fd, int actions, const termios* settings) {
  using Real = int (*)(int, int, const termios*);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "tcsetattr"));
  if (probing("tcsetattr")) {
    notice('t');
  }
  if (probing("switch-in-background") && (settings->c_lflag & ICANON) == 0) {
    // The stand-in for the shell leads the session, so its group is the
    // session's id.
    static_cast<void>(::tcsetpgrp(fd, ::getsid(0)));
    notice('b');
    awaitGoAhead();
    ::unsetenv("TREE_TEST_PROBE");
  }
  if (probing("hold-restore") && (settings->c_lflag & ICANON) != 0) {
    notice('r');
    awaitGoAhead();
  }
  return real(fd, actions, settings);
}

ssize_t write(int fd, const void* data, std::size_t size) {
  if (isPrompt(data, size)) {
    if (probing("hold-prompt")) {
      notice('p');
      awaitGoAhead();
      ::unsetenv("TREE_TEST_PROBE");
    } else if (probing("short-prompt")) {
      size = 5;
    } else if (probing("fail-prompt")) {
      errno = EIO;
      return -1;
    }
  }
  return realWrite()(fd, data, size);
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
}
