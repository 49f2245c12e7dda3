// SPDX-License-Identifier: MIT
// A library that the terminal tests preload into tree-demo, to make things
// happen at moments that no sleep can hit, and to see calls that leave no
// other trace. TREE_TEST_PROBE names what it does (modes separated by
// commas, where they go together; a mode that ends ends those with it); it
// talks to the test on descriptor 4 (notices, a byte each but where a mode
// says otherwise) and 3 (the test's go-ahead). Once loaded it sends 'l', so
// that a test can tell it is there.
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
//   no-own-output An open of the terminal anew, by /proc or by its name,
//                 fails with EACCES, as a terminal that only root may open
//                 makes it.
//   slow-drain    The first sleep with a time limit (the drain after the
//                 key) sends 'd' and waits for the go-ahead, then sleeps out
//                 its limit before it sleeps as asked: a signal sent meanwhile
//                 is caught in that sleep just as its deadline passes.
//   hold-sleep    The first sleep that waits for input with no time limit
//                 (the wait for the key) sends 's' and waits for the
//                 go-ahead first: the moment between the wait's last look at
//                 where it stands and its sleep.
//   drain-limit   The first sleep with a time limit sends 'q', the limit in
//                 whole milliseconds, and ';'.
//   take-after-restore
//                 The first call of getpgrp after a tcsetattr that puts
//                 line editing back gives the terminal to the shell, as a
//                 shell that takes it right then would, sends 'g' and waits
//                 for the go-ahead.
//   hold-flush    A tcflush sends 'f' and waits for the go-ahead, flushes,
//                 and then sends 'F'.
//   unbuffered    Standard output is unbuffered from the start, as stdbuf
//                 -o0 leaves it.
//   flush-before-read
//                 The first read of a terminal first discards its input, as
//                 the interrupt key's flush or another reader would in the
//                 moment between the sleep and the read, and sends 'k'. The
//                 mode then ends.
//   pty-number-0  Asked for its number (TIOCGPTN), a pseudo-terminal's own
//                 end says 0, the number of the first one made.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
// struct sigaction is POSIX, declared here and not in <csignal>.
#include <signal.h>  // NOLINT(modernize-deprecated-headers)
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

namespace {

// Whether `what` is one of the modes, which are separated by commas.
bool probing(std::string_view what) {
  const char* modes = std::getenv("TREE_TEST_PROBE");
  if (modes == nullptr) {
    return false;
  }
  std::string_view left = modes;
  for (;;) {
    const std::size_t comma = left.find(',');
    if (left.substr(0, comma) == what) {
      return true;
    }
    if (comma == std::string_view::npos) {
      return false;
    }
    left.remove_prefix(comma + 1);
  }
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

// Where take-after-restore keeps what it has seen: the program's
// environment, the one place that this library keeps anything.
constexpr const char* kRestored = "TREE_TEST_PROBE_RESTORED";

[[gnu::constructor]] void loaded() {
  if (std::getenv("TREE_TEST_PROBE") != nullptr) {
    notice('l');
  }
  if (probing("unbuffered")) {
    static_cast<void>(std::setvbuf(stdout, nullptr, _IONBF, 0));
  }
}

[[gnu::destructor]] void exiting() {
  if (probing("exit")) {
    notice(signalsAsStarted() ? 's' : 'd');
  }
}

// Whether `set` holds any descriptor below `count`.
bool watches(const fd_set* set, int count) {
  for (int fd = 0; set != nullptr && fd < count; ++fd) {
    if (FD_ISSET(fd, set)) {
      return true;
    }
  }
  return false;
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
  if (probing("take-after-restore") && (settings->c_lflag & ICANON) != 0) {
    ::setenv(kRestored, "1", 1);
  }
  return real(fd, actions, settings);
}

pid_t getpgrp() {
  using Real = pid_t (*)();
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getpgrp"));
  if (probing("take-after-restore") && std::getenv(kRestored) != nullptr) {
    ::unsetenv("TREE_TEST_PROBE");
    static_cast<void>(::tcsetpgrp(STDIN_FILENO, ::getsid(0)));
    notice('g');
    awaitGoAhead();
  }
  return real();
}

ssize_t read(int fd, void* data, std::size_t size) {
  using Real = ssize_t (*)(int, void*, std::size_t);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "read"));
  if (probing("flush-before-read") && size > 0 && ::isatty(fd) == 1) {
    ::unsetenv("TREE_TEST_PROBE");
    static_cast<void>(::tcflush(fd, TCIFLUSH));
    notice('k');
  }
  return real(fd, data, size);
}

int tcflush(int fd, int queue) {
  using Real = int (*)(int, int);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "tcflush"));
  if (!probing("hold-flush")) {
    return real(fd, queue);
  }
  notice('f');
  awaitGoAhead();
  const int result = real(fd, queue);
  notice('F');
  return result;
}

// Requests other than the one asked after pass through with their argument,
// which every request the program makes has.
int ioctl(int fd, unsigned long request, ...) {
  // NOLINTBEGIN(cppcoreguidelines-pro-bounds-array-to-pointer-decay)
  std::va_list rest;
  va_start(rest, request);
  void* argument = va_arg(rest, void*);
  va_end(rest);
  // NOLINTEND(cppcoreguidelines-pro-bounds-array-to-pointer-decay)
  using Real = int (*)(int, unsigned long, ...);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "ioctl"));
  const int result = real(fd, request, argument);
  if (result == 0 && request == TIOCGPTN && probing("pty-number-0")) {
    *static_cast<unsigned int*>(argument) = 0;
  }
  return result;
}

// The program opens the terminal anew only for writing, and never creates a
// file, so the mode is read only where a file could be created.
int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    // The argument list is an array on some systems; these macros are the
    // one way to read it.
    // NOLINTBEGIN(cppcoreguidelines-pro-bounds-array-to-pointer-decay)
    std::va_list rest;
    va_start(rest, flags);
    mode = va_arg(rest, mode_t);
    va_end(rest);
    // NOLINTEND(cppcoreguidelines-pro-bounds-array-to-pointer-decay)
  }
  const std::string_view name = path;
  if (probing("no-own-output") && (flags & O_WRONLY) != 0 &&
      (name.starts_with("/proc/self/fd/") || name.starts_with("/dev/pts/"))) {
    errno = EACCES;
    return -1;
  }
  using Real = int (*)(const char*, int, ...);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "open"));
  return real(path, flags, mode);
}

int pselect(int count, fd_set* readable, fd_set* writable, fd_set* failed,
            const timespec* limit, const sigset_t* mask) {
  using Real =
      int (*)(int, fd_set*, fd_set*, fd_set*, const timespec*, const sigset_t*);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "pselect"));
  if (probing("hold-sleep") && limit == nullptr && watches(readable, count) &&
      !watches(writable, count)) {
    ::unsetenv("TREE_TEST_PROBE");
    notice('s');
    awaitGoAhead();
  }
  if (probing("drain-limit") && limit != nullptr) {
    ::unsetenv("TREE_TEST_PROBE");
    const long ms = static_cast<long>(limit->tv_sec) * 1000 +
                    static_cast<long>(limit->tv_nsec / 1000000);
    notice('q');
    for (const char c : std::to_string(ms)) {
      notice(c);
    }
    notice(';');
  }
  if (probing("slow-drain") && limit != nullptr) {
    ::unsetenv("TREE_TEST_PROBE");
    notice('d');
    awaitGoAhead();
    timespec left = *limit;
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  return real(count, readable, writable, failed, limit, mask);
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
