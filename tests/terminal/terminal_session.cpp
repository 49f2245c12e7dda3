// SPDX-License-Identifier: MIT
#include "tests/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/deadline.h"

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

std::string keyOf(cc_t key) { return {static_cast<char>(key)}; }

termios lineEditorOf(termios own) {
  own.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  own.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR);
  own.c_cc[VMIN] = 1;
  own.c_cc[VTIME] = 0;
  return own;
}

// Writes every byte, or stops at the first error: a test that types into a
// terminal the program no longer reads sees the failure in what follows.
void writeAll(int fd, const void* data, std::size_t size) {
  std::string_view left(static_cast<const char*>(data), size);
  while (!left.empty()) {
    const ssize_t written = ::write(fd, left.data(), left.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    left.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Adds `setting` (NAME=value) to the environment; the sanitizers' options are
// added to those already there.
void addToEnvironment(const std::string& setting) {
  const std::size_t equals = setting.find('=');
  if (equals == std::string::npos) {
    return;
  }
  const std::string name = setting.substr(0, equals);
  std::string value = setting.substr(equals + 1);
  const char* existing = std::getenv(name.c_str());
  if ((name == "ASAN_OPTIONS" || name == "UBSAN_OPTIONS") &&
      existing != nullptr && *existing != '\0') {
    value = std::string(existing) + ":" + value;
  }
  ::setenv(name.c_str(), value.c_str(), 1);
}

// The program, once the shell has placed it. Runs in the forked child;
// nothing here may return into the test.
[[noreturn]] void execProgram(const std::string& path,
                              const TerminalOptions& options, int slave,
                              int go) {
  char token = 0;
  while (::read(go, &token, 1) < 0 && errno == EINTR) {
  }
  if (options.newSession && ::setsid() < 0) {
    ::_exit(126);
  }
  // The passed descriptors are moved out of the way first, in case one of
  // them is a number that they are to take.
  std::vector<int> passed;
  for (const int fd : options.passedFds) {
    passed.push_back(::fcntl(fd, F_DUPFD_CLOEXEC, 100));
  }
  ::dup2(options.inputFd >= 0 ? options.inputFd : slave, STDIN_FILENO);
  ::dup2(options.outputFd >= 0 ? options.outputFd : slave, STDOUT_FILENO);
  ::dup2(slave, STDERR_FILENO);
  for (std::size_t i = 0; i < passed.size(); ++i) {
    ::dup2(passed[i], static_cast<int>(3 + i));
  }
  if (options.fillDescriptors) {
    constexpr int kLast = 1023;
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur <= kLast + 1) {
      files.rlim_cur = std::min<rlim_t>(files.rlim_max, kLast + 16);
      ::setrlimit(RLIMIT_NOFILE, &files);
    }
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = static_cast<int>(3 + passed.size()); fd <= kLast; ++fd) {
      if (fd != null) {
        ::dup2(null, fd);
      }
    }
  }
  const auto stops = options.ignoreTerminalStops ? SIG_IGN : SIG_DFL;
  std::signal(SIGTTOU, options.ignoreTerminalOutputStop ? SIG_IGN : stops);
  std::signal(SIGTTIN, stops);
  std::signal(SIGHUP, SIG_DFL);
  std::signal(SIGINT, options.ignoreInterrupt ? SIG_IGN : SIG_DFL);
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int sig : options.blockedSignals) {
    sigaddset(&blocked, sig);
  }
  ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
  for (const std::string& setting : options.environment) {
    addToEnvironment(setting);
  }
  // The quit key and some signals dump core by default; the tests need no
  // core files.
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  if (options.noQueuedSignals) {
    ::setrlimit(RLIMIT_SIGPENDING, &none);
  }
  if (options.script) {
    ::execl("/bin/sh", "sh", "-c", "\"$0\"; echo done", path.c_str(), nullptr);
  } else {
    ::execl(path.c_str(), path.c_str(), nullptr);
  }
  ::_exit(127);
}

// The shell's own settings, for a shell with a line editor; empty for one
// that leaves the terminal's settings alone.
using ShellSettings = std::optional<termios>;

// Carries out the test's next command to the shell, if one comes within
// `waitMs` milliseconds (-1: however long it takes): 'f' continues the job in
// the foreground, as `fg` does, 'b' in the background, as `bg` does, and 't'
// gives the terminal to the shell's own group with no signal to the job.
// Returns false once the test has closed its end: it is done with the job.
bool carryOutCommand(int commands, int slave, pid_t job, int waitMs,
                     const ShellSettings& own) {
  pollfd command{commands, POLLIN, 0};
  char what = 0;
  if (::poll(&command, 1, waitMs) <= 0) {
    return true;
  }
  const ssize_t n = ::read(commands, &what, 1);
  if (n <= 0) {
    return n < 0 && errno == EINTR;
  }
  if (what == 't') {
    ::tcsetpgrp(slave, ::getpgrp());
    return true;
  }
  if (what == 'f') {
    if (own.has_value()) {
      ::tcsetattr(slave, TCSANOW, &*own);
    }
    ::tcsetpgrp(slave, job);
  }
  ::kill(-job, SIGCONT);
  return true;
}

// The job's change of state as waitpid would report it (the Linux encoding),
// from what waitid says.
int waitStatusOf(const siginfo_t& info) {
  constexpr int kContinued = 0xffff;
  constexpr int kCoreDumped = 0x80;
  switch (info.si_code) {
    case CLD_EXITED:
      return W_EXITCODE(info.si_status, 0);
    case CLD_KILLED:
      return W_EXITCODE(0, info.si_status);
    case CLD_DUMPED:
      return W_EXITCODE(0, info.si_status) | kCoreDumped;
    case CLD_CONTINUED:
      return kContinued;
    default:
      return W_STOPCODE(info.si_status);
  }
}

// The program's next change of state, if one has come. A stop or a continue
// is taken; an end is only looked at, so the program stays unreaped, and its
// number its own, for as long as the test may signal it.
std::optional<int> nextChange(pid_t program) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(program), &info,
               WEXITED | WSTOPPED | WCONTINUED | WNOHANG | WNOWAIT) != 0 ||
      info.si_pid != program) {
    return std::nullopt;
  }
  if (info.si_code != CLD_EXITED && info.si_code != CLD_KILLED &&
      info.si_code != CLD_DUMPED) {
    // Without WEXITED this cannot reap, whatever has happened since the look.
    info = {};
    if (::waitid(P_PID, static_cast<id_t>(program), &info,
                 WSTOPPED | WCONTINUED | WNOHANG) != 0 ||
        info.si_pid != program) {
      return std::nullopt;
    }
  }
  return waitStatusOf(info);
}

// Starts a process that only sleeps, in the process group of `program`, as
// the other member of a pipeline would be, or in a group of its own for -1,
// and returns its pid.
pid_t startSibling(pid_t program) {
  const pid_t sibling = ::fork();
  const pid_t group = program > 0 ? program : 0;
  if (sibling == 0) {
    ::setpgid(0, group);
    std::signal(SIGTTOU, SIG_DFL);
    for (;;) {
      ::pause();
    }
  }
  // Both sides set the group, as for the program.
  ::setpgid(sibling, group == 0 ? sibling : group);
  return sibling;
}

// What a shell does when its job has stopped: it takes the terminal back,
// and a shell with a line editor, if the job stopped in the foreground, puts
// its own settings back and then its editor's for the prompt. A job that
// stops in the background leaves the shell at its prompt, as it was.
void takeBackTerminal(int slave, pid_t job, const ShellSettings& own) {
  const bool wasForeground = ::tcgetpgrp(slave) == job;
  ::tcsetpgrp(slave, ::getpgrp());
  if (own.has_value() && wasForeground) {
    const termios editor = lineEditorOf(*own);
    ::tcsetattr(slave, TCSANOW, &*own);
    ::tcsetattr(slave, TCSANOW, &editor);
  }
}

// Closes every descriptor from 3 up that is not in `kept`.
void closeAllBut(const std::vector<int>& kept) {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  const int most = static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 16));
  for (int fd = 3; fd < most; ++fd) {
    if (std::find(kept.begin(), kept.end(), fd) == kept.end()) {
      ::close(fd);
    }
  }
}

// Waits for `child` to end, if there is one: the sibling lives on until the
// test has seen it and ends it.
void reap(pid_t child) {
  int status = 0;
  while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// The stand-in for the shell: leads the terminal's session, starts the program
// as a job, reports the program's pid and then each change of its state on
// `reports`, and carries out the test's `commands`, until the program has
// ended. Like an interactive shell, it takes the terminal back when the job
// stops.
[[noreturn]] void runShell(const std::string& path,
                           const TerminalOptions& options, int slave,
                           int reports, int commands) {
  if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) {
    ::_exit(126);
  }
  // The shell is the test forked, with all of its descriptors: it keeps only
  // those it and the program need, so that a test that closes one of its
  // own, as a hangup of another terminal, closes it for good.
  std::vector<int> kept = {slave, reports, commands, options.inputFd,
                           options.outputFd};
  kept.insert(kept.end(), options.passedFds.begin(), options.passedFds.end());
  closeAllBut(kept);
  // The shell stays able to use the terminal while the job has it, and
  // outlives a hangup of it, so that it still reports what the program does.
  std::signal(SIGTTOU, SIG_IGN);
  std::signal(SIGHUP, SIG_IGN);
  ShellSettings own;
  if (options.lineEditor) {
    own.emplace();
    ::tcgetattr(slave, &*own);
  }
  std::array<int, 2> go{-1, -1};
  if (!makePipe(go)) {
    ::_exit(126);
  }
  const pid_t program = ::fork();
  if (program < 0) {
    ::_exit(126);
  }
  if (program == 0) {
    if (!options.newSession && !options.orphaned) {
      ::setpgid(0, 0);
    }
    ::close(go[1]);
    ::close(commands);
    execProgram(path, options, slave, go[0]);
  }
  pid_t holder = -1;
  if (options.orphaned) {
    // The shell's own group is orphaned, as its parent, the test, is in
    // another session; the terminal goes to a group of the holder's own.
    holder = startSibling(-1);
    ::tcsetpgrp(slave, holder);
  } else if (!options.newSession) {
    // Both sides set the group, as shells do, so neither order of running can
    // leave the program outside its group when the terminal is handed over.
    ::setpgid(program, program);
    if (!options.background) {
      ::tcsetpgrp(slave, program);
    }
  }
  const pid_t sibling = options.sibling ? startSibling(program) : -1;
  writeAll(go[1], "g", 1);
  ::close(go[0]);
  ::close(go[1]);
  writeAll(reports, &program, sizeof program);
  writeAll(reports, &sibling, sizeof sibling);
  // Once the program has ended, the shell leaves it unreaped until the test
  // is done with it: a signal the test sends then reaches the ended program,
  // never another process that got its number.
  bool ended = false;
  while (carryOutCommand(commands, slave, program, ended ? -1 : 2, own)) {
    if (ended) {
      continue;
    }
    const std::optional<int> status = nextChange(program);
    if (!status.has_value()) {
      continue;
    }
    if (WIFSTOPPED(*status)) {
      takeBackTerminal(slave, program, own);
    }
    writeAll(reports, &*status, sizeof *status);
    ended = WIFEXITED(*status) || WIFSIGNALED(*status);
  }
  reap(program);
  reap(sibling);
  if (holder > 0) {
    ::kill(holder, SIGKILL);
    reap(holder);
  }
  ::_exit(0);
}

}  // namespace

TerminalSession::TerminalSession(const std::string& path,
                                 const TerminalOptions& options) {
  if (!openTerminal(master_, slave_)) {
    ADD_FAILURE() << "cannot open a pseudo-terminal: " << std::strerror(errno);
    return;
  }
  if (options.interruptKeyDisabled || options.stopBackgroundOutput) {
    termios current = settings();
    if (options.interruptKeyDisabled) {
      current.c_cc[VINTR] = _POSIX_VDISABLE;
    }
    if (options.stopBackgroundOutput) {
      current.c_lflag |= TOSTOP;
    }
    EXPECT_EQ(::tcsetattr(slave_, TCSANOW, &current), 0);
  }
  initial_ = settings();
  if (!options.typedBeforeStart.empty()) {
    // The terminal takes typed input in on its own time; its echo shows when
    // it has, so the program starts only once the input is really there.
    type(options.typedBeforeStart);
    const std::string& typed = options.typedBeforeStart;
    EXPECT_TRUE(waitFor(typed.substr(0, typed.find('\n')), 20000ms))
        << "the typed input was never echoed";
  }
  TerminalOptions effective = options;
  if (options.inputNonBlocking) {
    nonBlockingInput_ =
        ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(nonBlockingInput_, 0) << std::strerror(errno);
    effective.inputFd = nonBlockingInput_;
  }
  std::array<int, 2> reports{-1, -1};
  std::array<int, 2> commands{-1, -1};
  if (!makePipe(reports) || !makePipe(commands)) {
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
    ::close(commands[1]);
    runShell(path, effective, slave_, reports[1], commands[0]);
  }
  reports_ = reports[0];
  commands_ = commands[1];
  ::close(reports[1]);
  ::close(commands[0]);

  // The first reports are the program's pid and its sibling's (-1 if none).
  const Deadline deadline(20000ms);
  while (pendingReports_.size() < 2 * sizeof(pid_t) && !deadline.passed()) {
    readInto(reports_, pendingReports_, deadline.left(100ms));
  }
  if (pendingReports_.size() < 2 * sizeof(pid_t)) {
    ADD_FAILURE() << "the shell did not start the program";
    return;
  }
  std::array<pid_t, 2> pids{-1, -1};
  std::memcpy(pids.data(), pendingReports_.data(), sizeof pids);
  pendingReports_.erase(0, sizeof pids);
  program_ = pids[0];
  sibling_ = pids[1];
}

TerminalSession::~TerminalSession() {
  if (program_ > 0 && !exitStatus_.has_value()) {
    ::kill(program_, SIGKILL);
  }
  if (sibling_ > 0) {
    ::kill(sibling_, SIGKILL);
  }
  if (writer_ > 0) {
    ::kill(writer_, SIGKILL);
    int status = 0;
    ::waitpid(writer_, &status, 0);
  }
  // The shell reaps the program once the test has closed its commands.
  if (commands_ >= 0) {
    ::close(commands_);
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
  const Deadline deadline(limit);
  while (screen_.find(text) == std::string::npos) {
    if (deadline.passed()) {
      return false;
    }
    readScreen(deadline.left(50ms));
  }
  return true;
}

void TerminalSession::type(std::string_view keys) const {
  ASSERT_EQ(::write(master_, keys.data(), keys.size()),
            static_cast<ssize_t>(keys.size()));
}

void TerminalSession::writeAsAnotherProgram(std::string_view text) const {
  // Non-blocking, so that a terminal that cannot take it all fails the test
  // rather than holding it.
  const int writer =
      ::open(::ptsname(master_), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0) << std::strerror(errno);
  EXPECT_EQ(::write(writer, text.data(), text.size()),
            static_cast<ssize_t>(text.size()))
      << std::strerror(errno);
  ::close(writer);
}

void TerminalSession::signal(int sig) const {
  ASSERT_EQ(::kill(program_, sig), 0) << std::strerror(errno);
}

void TerminalSession::command(char what) const {
  ASSERT_EQ(::write(commands_, &what, 1), 1) << std::strerror(errno);
}

void TerminalSession::foreground() const { command('f'); }

void TerminalSession::background() const { command('b'); }

void TerminalSession::takeTerminal() const { command('t'); }

std::optional<int> TerminalSession::waitForChange(
    std::chrono::milliseconds limit) {
  const Deadline deadline(limit);
  for (;;) {
    // The program may be blocked writing to a full terminal.
    readScreen(0ms);
    readReports(changes_.empty() ? deadline.left(10ms) : 0ms);
    if (!changes_.empty()) {
      break;
    }
    if (deadline.passed()) {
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
  const Deadline deadline(limit);
  while (!exitStatus_.has_value()) {
    if (deadline.passed() || !waitForChange(deadline.left()).has_value()) {
      return std::nullopt;
    }
  }
  return exitStatus_;
}

void TerminalSession::startBlockedWriter() {
  writer_ = ::fork();
  ASSERT_GE(writer_, 0) << std::strerror(errno);
  if (writer_ == 0) {
    const std::string_view line = "another writer\n";
    ::_exit(::write(slave_, line.data(), line.size()) ==
                    static_cast<ssize_t>(line.size())
                ? 0
                : 1);
  }
  EXPECT_TRUE(Deadline(20000ms).until([&] { return stateOf(writer_) == 'S'; }))
      << "the other writer was not held";
}

termios TerminalSession::lineEditorSettings() const {
  return lineEditorOf(initial_);
}

bool TerminalSession::inForeground() const {
  // Asked on the terminal's own end, which needs no session of the test's.
  pid_t group = 0;
  return ::ioctl(master_, TIOCGPGRP, &group) == 0 &&
         group == ::getpgid(program_);
}

bool TerminalSession::asleep() const { return stateOf(program_) == 'S'; }

bool TerminalSession::asleepInTheWait() const {
  // The number of the call the program is in comes first; "running" when it
  // is in none.
  std::ifstream syscall("/proc/" + std::to_string(program_) + "/syscall");
  long number = -1;
  return asleep() && (syscall >> number) && number == SYS_pselect6;
}

char TerminalSession::siblingState() const { return stateOf(sibling_); }

char TerminalSession::stateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << stat.rdbuf();
  // The state follows the command name, which is in parentheses and may
  // itself hold any character.
  const std::string line = text.str();
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2]
                                                               : '\0';
}

std::chrono::nanoseconds TerminalSession::cpuTime() const {
  // The first field is the time spent on a processor, in nanoseconds.
  std::ifstream schedstat("/proc/" + std::to_string(program_) + "/schedstat");
  long long ns = 0;
  schedstat >> ns;
  return std::chrono::nanoseconds(ns);
}

long TerminalSession::cpuTicks() const {
  std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
  std::stringstream text;
  text << stat.rdbuf();
  // After the command name, in parentheses, come the state (field 3) and
  // then numbers; utime and stime are fields 14 and 15.
  const std::string line = text.str();
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) {
    return -1;
  }
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  long ticks = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) {
      ticks += std::stol(field);
    }
  }
  return ticks;
}

void TerminalSession::resize(unsigned short rows,
                             unsigned short columns) const {
  const winsize size{rows, columns, 0, 0};
  EXPECT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0) << std::strerror(errno);
}

void TerminalSession::hangUp() {
  ::close(master_);
  master_ = -1;
}

bool TerminalSession::inStatusMask(pid_t pid, std::string_view field, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // Each mask is in hex, bit 0 for signal 1.
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field) && line.size() > field.size() &&
        line[field.size()] == ':') {
      const unsigned long long mask =
          std::stoull(line.substr(field.size() + 1), nullptr, 16);
      return ((mask >> (sig - 1)) & 1U) != 0;
    }
  }
  return false;
}

bool TerminalSession::pending(int sig) const {
  // SigPnd holds what was sent to the thread, ShdPnd what was sent to the
  // process.
  return pendingIn(program_, sig);
}

bool TerminalSession::siblingPending(int sig) const {
  return pendingIn(sibling_, sig);
}

bool TerminalSession::pendingIn(pid_t pid, int sig) {
  return inStatusMask(pid, "SigPnd", sig) || inStatusMask(pid, "ShdPnd", sig);
}

bool TerminalSession::catches(int sig) const {
  return inStatusMask(program_, "SigCgt", sig);
}

bool TerminalSession::blocks(int sig) const {
  return inStatusMask(program_, "SigBlk", sig);
}

// The terminal takes output while it has room for some; it has none while
// its output is stopped.
bool TerminalSession::outputStopped() const {
  pollfd ready{slave_, POLLOUT, 0};
  return ::poll(&ready, 1, 0) == 0;
}

void TerminalSession::stopOutput() {
  type(keyOf(initial_.c_cc[VSTOP]));
  EXPECT_TRUE(Deadline(20000ms).until([&] { return outputStopped(); }))
      << "the terminal's output never stopped";
}

void TerminalSession::startOutput() const {
  type(keyOf(initial_.c_cc[VSTART]));
}

std::size_t TerminalSession::fillOutput() const {
  const int writer =
      ::open(::ptsname(master_), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(writer, 0) << std::strerror(errno);
  const std::string filler(256, 'f');
  std::size_t written = 0;
  for (;;) {
    const ssize_t n = ::write(writer, filler.data(), filler.size());
    if (n <= 0) {
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  EXPECT_TRUE(errno == EAGAIN) << std::strerror(errno);
  ::close(writer);
  return written;
}

termios TerminalSession::settings() const {
  termios current{};
  EXPECT_EQ(::tcgetattr(slave_, &current), 0) << std::strerror(errno);
  return current;
}

void TerminalSession::setSettings(const termios& settings) const {
  EXPECT_EQ(::tcsetattr(slave_, TCSANOW, &settings), 0) << std::strerror(errno);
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
